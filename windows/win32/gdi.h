// The window design (windows/design/design.h) on the Windows API: twips to
// pixels at the screen's DPI, the design's colours as brushes, and its fonts
// with stand-ins where Windows lacks a face; and the text conversions between
// the editor's UTF-8 and the API's UTF-16.
#ifndef AZLEDIT_WINDOWS_WIN32_GDI_H_
#define AZLEDIT_WINDOWS_WIN32_GDI_H_

#include "windows/win32/win.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "windows/design/design.h"

namespace azl::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The screen's logical DPI (LOGPIXELSY), read once; the first call declares
// the process DPI-aware, so that Windows does not scale its pixels behind
// its back.
double ScreenDpi();
int Px(int twips);
int Twips(int pixels);
// A design place in pixels, relative to the container's client area.
RECT PlaceRect(const azl::design::Place& place);

// The design's colours are COLORREF values already (&H00BBGGRR&).
inline COLORREF DesignColour(std::uint32_t bgr) { return static_cast<COLORREF>(bgr); }
// One solid brush per colour, kept for the life of the program (there are
// only a handful).
HBRUSH SolidBrush(COLORREF colour);

// Whether a font family is installed, as the font mapper sees it.
bool HasFamily(const std::wstring& family);
// The family that draws `family` here: the face itself when installed, else
// its metric-compatible stand-in (azl::design::StandInFamily), else the face
// name as given, for the font mapper to match as best it can.
std::wstring AvailableFamily(const char* family);
// A font of the design at `points`, sized for the screen's DPI. The caller
// owns it (DeleteObject).
HFONT MakeFont(const azl::design::Font& font);
HFONT MakeFont(const azl::design::Font& font, double points);

// The text of a window.
std::wstring WindowText(HWND window);

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_GDI_H_
