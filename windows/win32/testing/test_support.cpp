/*
 * Helpers for the Win32 tests: message pumps with and without dialog-key handling, key presses and
 * mouse clicks, threads that find visible #32770 dialogs of a given thread and press their
 * buttons, and a read-back of a window's on-screen pixels. Clicks are sent and then the queue is
 * pumped; key presses are posted to the focus window and run through IsDialogMessageW, as the
 * program's loop runs them. The dialog threads only enumerate windows and post messages.
 */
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

void PumpMessages(HWND dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // IsWindow skips the dialog-key step once an earlier message in the same drain has destroyed
    // the dialog.
    if (IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PressKey(HWND dialog, UINT key, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Shift is forced in this thread's keyboard state, where GetKeyState reads it, and restored at
  // the end so later keys are unaffected.
  const BYTE shiftWas = keys[VK_SHIFT];
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
  HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  // The lParam holds a repeat count of 1 in bits 0 to 15 and the scan code in bits 16 to 23.
  PostMessageW(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  // The key-up is addressed after the key-down has run, because the key-down may have moved the
  // focus, for example with Tab.
  PumpMessages(dialog);
  // A key's release has the previous-state and transition bits set.
  PostMessageW(GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
  PumpMessages(dialog);
  keys[VK_SHIFT] = shiftWas;
  SetKeyboardState(keys);
}

void PressAndRelease(HWND control, UINT down, UINT up, POINT at, WPARAM keys) {
  const LPARAM point = MAKELPARAM(at.x, at.y);
  // A left double-click also counts as holding the left button.
  const WPARAM held = down == WM_LBUTTONDOWN || down == WM_LBUTTONDBLCLK ? MK_LBUTTON
                     : down == WM_RBUTTONDOWN                            ? MK_RBUTTON
                                                                         : MK_MBUTTON;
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
  // The class name is read into 16 characters, enough to match #32770. Returning FALSE at the
  // first visible match stops the enumeration.
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

std::thread AnswerDialog(DWORD thread, std::function<bool(HWND dialog)> answer) {
  // answer runs on the new thread, not on the thread that owns the dialog.
  return std::thread([thread, answer = std::move(answer)] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      HWND dialog = nullptr;
      EnumThreadWindows(thread, FindDialogBox, reinterpret_cast<LPARAM>(&dialog));
      // A false answer leads to a 100 ms sleep and another search.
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

DialogWatch::DialogWatch(DWORD thread)
    : watcher_([this, thread] {
        // The destructor sets stop_ and joins, so the watcher ends before the object goes.
        while (!stop_) {
          HWND dialog = nullptr;
          EnumThreadWindows(thread, FindDialogBox, reinterpret_cast<LPARAM>(&dialog));
          if (dialog != nullptr) {
            ++seen_;
            PressDialogButton(dialog, IDCANCEL);
            // Until it has gone, not to count it twice.
            for (int i = 0; i < 50 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

DialogWatch::~DialogWatch() {
  stop_ = true;
  watcher_.join();
}

void PressDialogButton(HWND dialog, int id) {
  // The message is posted rather than sent, so this returns even while the dialog's thread is
  // busy. lParam carries the button's handle, as a real click's notification does.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

Pixels ScreenPixels(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  // RDW_UPDATENOW paints the whole tree before anything is read back.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  RECT place{};
  GetWindowRect(window, &place);
  // The screen rectangle becomes coordinates in the top window's client area, which is what
  // GetDC(top) addresses.
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&place), 2);
  Pixels pixels{place.right - place.left, place.bottom - place.top, {}};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // 32 bits with BI_RGB gives one 0x00RRGGBB value per pixel, with no row padding.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC source = GetDC(top);
  HDC copy = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, pixels.width, pixels.height, source, place.left, place.top, SRCCOPY);
  // GdiFlush makes sure the BitBlt has reached the section's memory before it is read.
  GdiFlush();
  const auto* values = static_cast<const std::uint32_t*>(bits);
  // The copy holds width × height values: for example, 100 × 20 gives 2000.
  pixels.values.assign(values, values + static_cast<std::size_t>(pixels.width) * pixels.height);
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(top, source);
  return pixels;
}

// Only CR is dropped, so CR LF becomes LF and a lone CR disappears.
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
