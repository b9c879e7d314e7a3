// Conversion between UTF-8 and the Windows code pages that Jet 3 files
// store text in, done by the platform: iconv on POSIX systems
// (code_page_posix.cpp), the Windows API on Windows (code_page_win32.cpp).
// Code page 1252, by far the most common, never comes here: text.cpp knows it.
#ifndef AZLEDIT_DBENGINE_OS_CODE_PAGE_H_
#define AZLEDIT_DBENGINE_OS_CODE_PAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace azl::jet {

// bytes in code_page as UTF-8; nothing for an unknown code page or bytes
// it does not define.
std::optional<std::string> CodePageToUtf8(std::uint16_t code_page, std::string_view bytes);

// utf8 in code_page; nothing for an unknown code page or a character it
// cannot hold (never a best-fit stand-in).
std::optional<std::string> Utf8ToCodePage(std::uint16_t code_page, std::string_view utf8);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_OS_CODE_PAGE_H_
