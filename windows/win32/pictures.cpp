/*
 * Draws the close button's picture into a new bitmap compatible with the screen: a button-face
 * fill, a door made of three filled rectangles, and a cross of two 3-pixel lines with square caps.
 * When pressed, every shape moves right and down by d = 1, and the panel and cross use darker
 * colours.
 */
#include "windows/win32/pictures.h"

#include "windows/design/vetra_design.h"

namespace azl::win32 {
namespace {

// A new brush is made and deleted on each call, so Fill leaves no GDI object behind. Width and
// height become the exclusive far edges: left 8 and width 16 give right 24.
void Fill(HDC dc, int left, int top, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT area{left, top, left + width, top + height};
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

}  // namespace

HBITMAP MakeClosePicture(bool pressed) {
  const int size = azl::design::kClosePictureSize;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
  // The screen DC is needed only to make the compatible DC and bitmap, so it is released before
  // drawing.
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, picture);
  Fill(dc, 0, 0, size, size, GetSysColor(COLOR_BTNFACE));
  const int d = pressed ? 1 : 0;
  // The door: a frame, a panel and a knob.
  Fill(dc, 8 + d, 3 + d, 16, 26, RGB(0, 0, 0));
  Fill(dc, 9 + d, 4 + d, 14, 24, pressed ? RGB(128, 128, 128) : RGB(192, 192, 192));
  Fill(dc, 19 + d, 16 + d, 2, 2, RGB(0, 0, 0));
  // The cross.
  LOGBRUSH ink{BS_SOLID, pressed ? RGB(128, 0, 0) : RGB(255, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3, &ink, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 11 + d, 8 + d, nullptr);
  LineTo(dc, 21 + d, 18 + d);
  MoveToEx(dc, 21 + d, 8 + d, nullptr);
  LineTo(dc, 11 + d, 18 + d);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  // The original bitmap is selected back before DeleteDC, so the returned picture is not left
  // selected into a deleted DC.
  SelectObject(dc, old);
  DeleteDC(dc);
  return picture;
}

}  // namespace azl::win32
