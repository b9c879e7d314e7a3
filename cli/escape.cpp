/*
 * Escapes text for printing. AppendEscaped first scans for any byte that needs escaping and, if
 * there is none, appends the text whole; otherwise it rewrites the text byte by byte. The three
 * public functions share that one routine and differ only in whether a backslash is doubled
 * (fields) or kept (messages). Escaped builds a fresh string on top of AppendEscaped.
 */
#include "cli/escape.h"

#include <algorithm>

namespace azl::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// 0xC2 is flagged for every occurrence, though only C2 followed by 80..9F is rewritten. A C2
// before any other byte, or at the end, falls through to the plain copy, so flagging it only sends
// the text down the slower loop.
bool NeedsEscaping(unsigned char c, bool backslash) {
  return c < 0x20 || c == 0x7F || c == 0xC2 || (c == '\\' && backslash);
}

void AppendEscaped(std::string& out, std::string_view text, bool backslash) {
  // Nearly every name has nothing to escape.
  if (std::none_of(text.begin(), text.end(), [&](char c) {
        return NeedsEscaping(static_cast<unsigned char>(c), backslash);
      })) {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' && backslash) {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 .. U+009F in UTF-8: C2 80 .. C2 9F.
      const auto low = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string Escaped(std::string_view text, bool backslash) {
  std::string out;
  AppendEscaped(out, text, backslash);
  return out;
}

}  // namespace

std::string EscapedField(std::string_view text) { return Escaped(text, true); }

void AppendEscapedField(std::string& out, std::string_view text) { AppendEscaped(out, text, true); }

std::string EscapedMessage(std::string_view text) { return Escaped(text, false); }

}  // namespace azl::cli
