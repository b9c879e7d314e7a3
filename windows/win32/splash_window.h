// The splash window frmSplash on the Windows API: the program's first window.
// It centres itself on the screen, paints its gradient when it first becomes
// the active window, lets the credit line grow for seven ticks of its timer,
// and on the thirteenth tick (about 5.2 s after activation) shows the main
// window and closes itself. It has no control box and handles no close
// request: closed early, it never shows the main window and the program
// ends.
#ifndef AZLEDIT_WINDOWS_WIN32_SPLASH_WINDOW_H_
#define AZLEDIT_WINDOWS_WIN32_SPLASH_WINDOW_H_

#include "windows/win32/win.h"

#include <cstdint>
#include <functional>

#include "windows/design/splash_design.h"

namespace azl::win32 {

class SplashWindow final {
 public:
  // showMain shows the main window (ShowMain's first step). A splash that
  // ends the program posts the quit message when it closes before that.
  SplashWindow(std::function<void()> showMain, bool endsProgram);
  ~SplashWindow();
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  void Show();
  bool IsOpen() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  HWND label(int index) const;  // 2: L2, 3: Label3, 4: Label4
  // The painted gradient (null before activation), client-sized.
  HBITMAP gradient() const { return gradient_; }
  std::int16_t cnt() const { return schedule_.Cnt; }

  // Handlers, public so that a test can drive the timer without waiting.
  void Form_activate();
  void Timer1_Timer();

  static constexpr UINT_PTR kTimer1 = 1;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Form_Load();
  void ShowMain();
  // Fits L2 to its text; being right-aligned, it keeps its right edge.
  void placeCredit();

  HWND hwnd_ = nullptr;
  HWND label3_ = nullptr, label4_ = nullptr, l2_ = nullptr;
  HFONT titleFont_ = nullptr, creditFont_ = nullptr;
  HBITMAP gradient_ = nullptr;
  std::function<void()> showMain_;
  bool endsProgram_;
  bool activated_ = false;
  bool handedOver_ = false;
  azl::design::SplashSchedule schedule_;
};

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_SPLASH_WINDOW_H_
