/*
 * Converts between UTF-8 and a numbered code page by way of UTF-16 with the Windows API: the
 * source is decoded to wide text, then encoded to the target, and either step failing gives no
 * result.
 */
#include "dbengine/os/code_page.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace azl::jet {
namespace {

std::optional<std::wstring> ToWide(UINT code_page, std::string_view in) {
  // Empty input returns empty at once, since a zero length makes the call fail with 0, which would
  // read as an error.
  if (in.empty()) return std::wstring();
  // The first call, without a buffer, returns the length needed; MB_ERR_INVALID_CHARS makes
  // undefined bytes fail it instead of becoming replacement characters.
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(),
                                    static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                      out.data(), n);
  return out;
}

// used_default reports a character the code page cannot hold; CP_UTF8
// refuses that argument, and holds every character anyway.
std::optional<std::string> FromWide(UINT code_page, const std::wstring& in) {
  if (in.empty()) return std::string();
  BOOL used_default = FALSE;
  BOOL* check = code_page == CP_UTF8 ? nullptr : &used_default;
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()),
                                    nullptr, 0, nullptr, check);
  // No length, or a default character used, means the text does not fit the code page.
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> CodePageToUtf8(std::uint16_t code_page, std::string_view bytes) {
  const auto wide = ToWide(code_page, bytes);
  if (!wide) return std::nullopt;
  return FromWide(CP_UTF8, *wide);
}

std::optional<std::string> Utf8ToCodePage(std::uint16_t code_page, std::string_view utf8) {
  const auto wide = ToWide(CP_UTF8, utf8);
  if (!wide) return std::nullopt;
  return FromWide(code_page, *wide);
}

}  // namespace azl::jet
