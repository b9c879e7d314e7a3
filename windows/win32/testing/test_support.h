// What the Win32 front-end's tests share: letting posted messages run, and
// clicks delivered as the system delivers a user's (mouse messages to the
// control itself).
#ifndef AZLEDIT_WINDOWS_WIN32_TESTING_TEST_SUPPORT_H_
#define AZLEDIT_WINDOWS_WIN32_TESTING_TEST_SUPPORT_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windows/win32/win.h"

namespace azl::win32::testing {

void PumpMessages();
// The same, with the dialog keys (Tab, Enter, ...) of `dialog` taken first,
// as the program's message loop takes them.
void PumpMessages(HWND dialog);
// A key pressed and released on the window that has the focus (with Shift
// held, if asked), its messages run as the program's loop runs them for
// `dialog`.
void PressKey(HWND dialog, UINT key, bool shift = false);
// A left click at a point of the control's client area (its centre by
// default), with the key states (MK_CONTROL, MK_SHIFT) held.
void ClickAt(HWND control, POINT at, WPARAM keys = 0);
void Click(HWND control);
// A release of `button` (WM_LBUTTONUP, WM_RBUTTONUP) after its press.
void PressAndRelease(HWND control, UINT down, UINT up, POINT at, WPARAM keys = 0);
// Answers the next dialog box (class #32770) that `thread` shows, as a user
// would: `answer` gets the dialog and returns whether it has answered it
// (false: look again). Join the thread once the call that shows the dialog
// has returned. Gives up after a minute and
// cancels the dialogs open then.
std::thread AnswerDialog(DWORD thread, std::function<bool(HWND dialog)> answer);
// Watches a thread for dialog boxes (message boxes included) while it
// lives: each one that shows is counted and cancelled, so that a test that
// shows one fails instead of waiting for an answer.
class DialogWatch {
 public:
  explicit DialogWatch(DWORD thread);
  ~DialogWatch();
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;
  int seen() const { return seen_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  std::thread watcher_;
};

// Presses a dialog's button, as a click on it does.
void PressDialogButton(HWND dialog, int id);

// An edit control's text with its CR LF line ends as line feeds.
std::string EditText(HWND edit);

// The pixels a window shows on the screen, row by row (0x00RRGGBB), read
// back from its top-level window's surface once painting is done: what
// lies over the window shows too.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> values;
};
Pixels ScreenPixels(HWND window);

}  // namespace azl::win32::testing

#endif  // AZLEDIT_WINDOWS_WIN32_TESTING_TEST_SUPPORT_H_
