/*
 * Turns any bytes into a quoted JSON string literal. AppendJsonString walks the text one UTF-8
 * sequence at a time, asking Utf8SequenceLength whether the bytes at the front form a well-formed
 * sequence. Multi-byte sequences are copied unchanged, each byte that starts no well-formed
 * sequence becomes U+FFFD, and single ASCII bytes are escaped where JSON requires. WriteJsonString
 * builds the same literal in a string, then writes it to the stream.
 */
#include "cli/json.h"

#include <cstddef>
#include <cstdint>

namespace azl::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of s, or 0 if it is
// not one. Follows the table of well-formed byte sequences in the Unicode
// standard (section 3.9): no overlong forms, no surrogates, nothing above
// U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  auto in = [&](std::size_t i, std::uint8_t lo, std::uint8_t hi) {
    return i < s.size() && byte(i) >= lo && byte(i) <= hi;
  };
  const std::uint8_t b0 = byte(0);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // The second byte's range narrows after E0 to rule out overlong forms and after ED to rule out
    // surrogates; for ED A0 80, A0 is above 9F, so the result is 0.
    const std::uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // After F0, 90 is the lowest second byte, ruling out overlong forms; after F4, 8F is the
    // highest, keeping to U+10FFFF.
    const std::uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  while (!text.empty()) {
    const std::size_t n = Utf8SequenceLength(text);
    if (n == 0) {
      out.append(kReplacement);
      // Only one byte is skipped, so the cut-off E2 82 gives two replacements, since the next pass
      // starts again at 82.
      text.remove_prefix(1);
      continue;
    }
    if (n > 1) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    const char c = text.front();
    text.remove_prefix(1);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void WriteJsonString(std::ostream& out, std::string_view text) {
  std::string buffer;
  AppendJsonString(buffer, text);
  out << buffer;
}

}  // namespace azl::cli
