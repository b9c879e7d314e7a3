#include "windows/win32/gdi.h"

#include <cmath>
#include <map>

#include "windows/design/twips.h"

namespace azl::win32 {

// Measures with a null buffer, then converts into a string of exactly that size; empty input
// returns early, as a zero length makes the call fail.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

double ScreenDpi() {
  // Computed once, on the first call; a reading of zero or less falls back to 96.
  static const double dpi = [] {
    // Pixels are the screen's own: the program converts twips itself, so
    // Windows must not scale its windows behind its back.
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value > 0 ? static_cast<double>(value) : 96.0;
  }();
  return dpi;
}

int Px(int twips) { return azl::design::TwipsToPixels(twips, ScreenDpi()); }

int Twips(int pixels) { return azl::design::PixelsToTwips(pixels, ScreenDpi()); }

RECT PlaceRect(const azl::design::Place& place) {
  const int left = Px(place.left);
  const int top = Px(place.top);
  // Edges are rounded separately: the right edge is Px(left) + Px(width), not Px(left + width).
  return RECT{left, top, left + Px(place.width), top + Px(place.height)};
}

HBRUSH SolidBrush(COLORREF colour) {
  static std::map<COLORREF, HBRUSH> brushes;
  // operator[] inserts a null entry for a new colour; it is filled on first use and then kept,
  // never deleted.
  HBRUSH& brush = brushes[colour];
  if (brush == nullptr) brush = CreateSolidBrush(colour);
  return brush;
}

namespace {
int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}
}  // namespace

bool HasFamily(const std::wstring& family) {
  // lfFaceName holds LF_FACESIZE characters including the NUL, so longer names are refused; the
  // zeroed LOGFONTW supplies the terminator.
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  family.copy(wanted.lfFaceName, family.size());
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

std::wstring AvailableFamily(const char* family) {
  const std::wstring face = Widen(family);
  if (HasFamily(face)) return face;
  if (const char* standIn = azl::design::StandInFamily(family)) {
    const std::wstring other = Widen(standIn);
    if (HasFamily(other)) return other;
  }
  return face;
}

HFONT MakeFont(const azl::design::Font& font) { return MakeFont(font, font.points); }

HFONT MakeFont(const azl::design::Font& font, double points) {
  LOGFONTW logfont{};
  // A negative height asks for the character height (the em), as points are.
  logfont.lfHeight = -static_cast<LONG>(std::lround(points * ScreenDpi() / 72.0));
  logfont.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  logfont.lfItalic = font.italic ? TRUE : FALSE;
  logfont.lfCharSet = DEFAULT_CHARSET;
  logfont.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = AvailableFamily(font.family);
  // At most LF_FACESIZE - 1 characters are copied, leaving the zeroed last one as terminator.
  face.copy(logfont.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  return CreateFontIndirectW(&logfont);
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  // The length read first may overstate the text; the buffer is cut to the count actually copied.
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

}  // namespace azl::win32
