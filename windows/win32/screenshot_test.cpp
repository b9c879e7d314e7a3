// Not a test: the scene for the README's picture of azledit.exe, run by
// windows/win32/screenshots.sh, which sets AZL_SCREENSHOT_DATABASE (a
// database to show) and AZL_SCREENSHOT_READY (a file to write the window's
// place on the screen to, as X Y WIDTH HEIGHT). The window stays until the
// file AZL_SCREENSHOT_READY.done appears. Skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "dbengine/engine.h"
#include "windows/win32/gdi.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

std::string WinePath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

TEST(Screenshot, MainWindowShowingTheFieldsOfTwoTables) {
  const char* database = std::getenv("AZL_SCREENSHOT_DATABASE");
  const char* ready = std::getenv("AZL_SCREENSHOT_READY");
  if (database == nullptr || ready == nullptr) GTEST_SKIP() << "not making a picture";
  azl::win32::VetraWindow window(azl::NewJetEngine(), /*endsProgram=*/false);
  window.fileDialog().setChooser(
      [database](HWND, const std::string&) { return std::optional<std::string>(WinePath(database)); });
  window.Show();
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kOpenDbId, 0), 0);
  azl::win32::testing::PumpMessages();
  // The first and the last table, as a user picks them with Ctrl.
  azl::ListBox& lbx = window.controls().Lbx;
  ASSERT_GT(lbx.Count(), 0);
  lbx.SetSelected(0, true);
  lbx.SetSelected(lbx.Count() - 1, true);
  azl::win32::testing::Click(window.control("ShoBtn"));
  RECT place{};
  GetWindowRect(window.hwnd(), &place);
  {
    std::ofstream out(WinePath(ready));
    out << place.left << ' ' << place.top << ' ' << place.right - place.left << ' '
        << place.bottom - place.top << '\n';
  }
  const std::string done = WinePath(std::string(ready) + ".done");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::ifstream(done) && std::chrono::steady_clock::now() < deadline) {
    azl::win32::testing::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace
