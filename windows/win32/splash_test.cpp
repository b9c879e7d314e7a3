// The splash window on the system: no control box, the gradient painted on
// activation, the credit line growing, and the hand-over on the thirteenth
// tick.
#include <gtest/gtest.h>

#include <vector>

#include "windows/design/splash_gradient.h"
#include "windows/win32/gdi.h"
#include "windows/win32/splash_window.h"
#include "windows/win32/testing/test_support.h"

namespace {

// The splash is constructed but never shown, so its style, size and place can be read before any
// activation.
TEST(Win32Splash, HasNoControlBoxAndIsCentred) {
  azl::win32::SplashWindow splash(nullptr, /*endsProgram=*/false);
  const LONG_PTR style = GetWindowLongPtrW(splash.hwnd(), GWL_STYLE);
  EXPECT_EQ(style & WS_SYSMENU, 0);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  RECT client{};
  GetClientRect(splash.hwnd(), &client);
  EXPECT_EQ(client.right, azl::win32::Px(6435));
  EXPECT_EQ(client.bottom, azl::win32::Px(3720));
  RECT outer{};
  GetWindowRect(splash.hwnd(), &outer);
  // Centring puts the window's midpoint at half the screen, so left plus right equals the screen
  // width. The tolerance of 2 allows for rounding.
  EXPECT_NEAR(outer.left + outer.right, GetSystemMetrics(SM_CXSCREEN), 2);
  EXPECT_NEAR(outer.top + outer.bottom, GetSystemMetrics(SM_CYSCREEN), 2);
  EXPECT_FALSE(IsWindowVisible(splash.label(4)));
  EXPECT_EQ(splash.gradient(), nullptr) << "nothing is drawn before activation";
}

// The handler is called directly, as WM_ACTIVATE would call it, because a window that is never
// shown is never activated.
TEST(Win32Splash, ActivationPaintsTheGradientRowByRow) {
  azl::win32::SplashWindow splash(nullptr, /*endsProgram=*/false);
  splash.Form_activate();
  ASSERT_NE(splash.gradient(), nullptr);
  RECT client{};
  GetClientRect(splash.hwnd(), &client);
  const std::vector<azl::design::Rgb> rows = azl::design::SplashGradientRows(client.bottom);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, splash.gradient());
  const int height = client.bottom;
  // Rows 0, 1, the middle and the last are sampled at both edges. Each sampled row must be exactly
  // its colour from SplashGradientRows.
  for (int y : {0, 1, height / 2, height - 1}) {
    SCOPED_TRACE(y);
    const azl::design::Rgb& want = rows[static_cast<std::size_t>(y)];
    for (int x : {0, static_cast<int>(client.right) - 1}) {
      EXPECT_EQ(GetPixel(dc, x, y), RGB(want.red, want.green, want.blue));
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The splash itself is hidden here, and IsWindowVisible is false for children of a hidden
  // window. So the next line checks Label4's own WS_VISIBLE bit.
  EXPECT_TRUE(IsWindowVisible(splash.label(4)) || !IsWindowVisible(splash.hwnd()));
  EXPECT_EQ(GetWindowLongPtrW(splash.label(4), GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
  EXPECT_EQ(GetWindowLongPtrW(splash.label(3), GWL_STYLE) & WS_VISIBLE, 0) << "Label3 never shows";
  // The expected value is 7, not the client height at which the drawing loop stops, because the
  // schedule's Start sets Cnt again.
  EXPECT_EQ(splash.cnt(), 7);
}

TEST(Win32Splash, CreditGrowsForSevenTicksAndTheThirteenthHandsOver) {
  int shown = 0;
  azl::win32::SplashWindow splash([&shown] { ++shown; }, /*endsProgram=*/false);
  splash.Form_activate();
  KillTimer(splash.hwnd(), azl::win32::SplashWindow::kTimer1);  // the test ticks
  RECT before{};
  GetWindowRect(splash.label(2), &before);
  // Twelve ticks cover the credit's grow steps and the idle ticks after them; none of these hands
  // over.
  for (int tick = 1; tick <= 12; ++tick) splash.Timer1_Timer();
  RECT grown{};
  GetWindowRect(splash.label(2), &grown);
  EXPECT_GT(grown.bottom - grown.top, before.bottom - before.top) << "14 points, from 8.25";
  EXPECT_GT(grown.top, before.top) << "drifted down";
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(splash.IsOpen());
  splash.Timer1_Timer();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(splash.IsOpen()) << "the splash unloads itself";
}

// Closing before the thirteenth tick destroys the window. endsProgram is false, so no quit is
// posted, and the callback is never called.
TEST(Win32Splash, ClosedEarlyItNeverShowsTheMainWindow) {
  int shown = 0;
  azl::win32::SplashWindow splash([&shown] { ++shown; }, /*endsProgram=*/false);
  splash.Form_activate();
  // The splash handles no WM_CLOSE, so DefWindowProcW destroys the window.
  SendMessageW(splash.hwnd(), WM_CLOSE, 0, 0);
  azl::win32::testing::PumpMessages();
  EXPECT_FALSE(splash.IsOpen());
  EXPECT_EQ(shown, 0);
}

}  // namespace
