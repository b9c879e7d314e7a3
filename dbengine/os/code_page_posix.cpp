/*
 * Converts text between UTF-8 and a numbered code page through iconv, naming the page "CP" and its
 * number (932 becomes "CP932"). Each call opens and closes its own converter, and any failure
 * gives no result.
 */
#include "dbengine/os/code_page.h"

#include <iconv.h>

namespace azl::jet {
namespace {

// Text in Jet 3 names is short and rare enough that opening a converter per
// call costs nothing that matters.
std::optional<std::string> IconvConvert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room for four output bytes per input byte plus 16 (3 bytes get 28); running out of room makes
  // iconv return -1, so nothing is returned.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

std::string CodePageName(std::uint16_t code_page) { return "CP" + std::to_string(code_page); }

}  // namespace

std::optional<std::string> CodePageToUtf8(std::uint16_t code_page, std::string_view bytes) {
  return IconvConvert("UTF-8", CodePageName(code_page).c_str(), bytes);
}

std::optional<std::string> Utf8ToCodePage(std::uint16_t code_page, std::string_view utf8) {
  return IconvConvert(CodePageName(code_page).c_str(), "UTF-8", utf8);
}

}  // namespace azl::jet
