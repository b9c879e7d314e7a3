#include "windows/win32/testing/test_support.h"

#include <chrono>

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

namespace {
BOOL CALLBACK FindDialogBox(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

std::thread AnswerDialog(DWORD thread, std::function<bool(HWND dialog)> answer) {
  return std::thread([thread, answer = std::move(answer)] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      HWND dialog = nullptr;
      EnumThreadWindows(thread, FindDialogBox, reinterpret_cast<LPARAM>(&dialog));
      if (dialog != nullptr && answer(dialog)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Not answered: cancel whatever is open, so that the test fails rather
    // than waits for ever.
    for (int i = 0; i < 10; ++i) {
      HWND dialog = nullptr;
      EnumThreadWindows(thread, FindDialogBox, reinterpret_cast<LPARAM>(&dialog));
      if (dialog == nullptr) return;
      PressDialogButton(dialog, IDCANCEL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
}

void PressDialogButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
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
