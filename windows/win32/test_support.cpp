/*
 * Test helpers that run pending messages and deliver clicks by sending mouse messages straight to
 * a control, then pumping whatever those messages posted. EditText strips carriage returns from an
 * edit control's text.
 */
#include "windows/win32/test_support.h"

#include "windows/win32/gdi.h"

namespace azl::win32::testing {

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PressAndRelease(HWND control, UINT down, UINT up, POINT at, WPARAM keys) {
  const LPARAM point = MAKELPARAM(at.x, at.y);
  // Any down message other than the left or right press counts as the middle button.
  const WPARAM held = down == WM_LBUTTONDOWN ? MK_LBUTTON : down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
  SendMessageW(control, down, keys | held, point);
  SendMessageW(control, up, keys, point);
  PumpMessages();
}

void ClickAt(HWND control, POINT at, WPARAM keys) {
  PressAndRelease(control, WM_LBUTTONDOWN, WM_LBUTTONUP, at, keys);
}

void Click(HWND control) {
  RECT area{};
  GetClientRect(control, &area);
  ClickAt(control, POINT{area.right / 2, area.bottom / 2});
}

std::string EditText(HWND edit) {
  std::string text = Narrow(WindowText(edit));
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace azl::win32::testing
