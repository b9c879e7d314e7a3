// The whole window on a real file, as a user drives it: DataBase > OPEN
// through the system's file dialog, the tables listed, ALL and SHOW FIELDS,
// UpDate (text fields allowed), and a pick of the first line with "Set
// Individually" checked. What the window showed goes to a report file, and
// windows/win32/end_to_end_test.sh checks it, and the file afterwards, with
// the Linux azl.
//
// Runs when AZL_E2E_DATABASE names a scratch copy of a database and
// AZL_E2E_REPORT the report to write (Unix paths, seen through Wine's drive
// Z:); skipped otherwise.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "dbengine/engine.h"
#include "windows/win32/gdi.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

using azl::win32::testing::Click;
using azl::win32::testing::PumpMessages;

// A Unix path as Windows programs under Wine see it: drive Z: is the root.
std::string WinePath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// Answers the file-open dialog of `thread` as a user would: types the path
// into its file name box and presses its Open button.
std::thread AnswerOpenDialog(DWORD thread, std::wstring path, std::atomic<bool>& answered) {
  return azl::win32::testing::AnswerDialog(thread, [path, &answered](HWND dialog) {
    // The file name box: a combo box (cmb13) in the explorer style, an edit
    // (edt1) in the old one.
    HWND name = GetDlgItem(dialog, 0x47c);
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    if (name == nullptr) return false;
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    azl::win32::testing::PressDialogButton(dialog, IDOK);
    answered = true;
    return true;
  });
}

std::string ListItem(HWND list, int index) {
  const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return azl::win32::Narrow(text);
}

TEST(EndToEnd, OpenListShowUpdateAndPickThroughTheWindow) {
  const char* database = std::getenv("AZL_E2E_DATABASE");
  const char* reportPath = std::getenv("AZL_E2E_REPORT");
  if (database == nullptr || reportPath == nullptr) GTEST_SKIP() << "no database given";
  std::ofstream report(WinePath(reportPath), std::ios::binary);
  ASSERT_TRUE(report) << reportPath;

  azl::win32::VetraWindow window(azl::NewJetEngine(), /*endsProgram=*/false);
  std::vector<std::string> messages;
  window.messageBox().setShower([&messages](HWND, const std::string& text, const std::string& details) {
    messages.push_back(text + " / " + details);
  });
  window.Show();
  PumpMessages();

  // DataBase > OPEN, answered in the system's own dialog.
  std::atomic<bool> answered{false};
  std::thread user = AnswerOpenDialog(GetCurrentThreadId(), azl::win32::Widen(WinePath(database)), answered);
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kOpenDbId, 0), 0);
  user.join();
  PumpMessages();
  ASSERT_TRUE(answered) << "no file dialog appeared";
  ASSERT_TRUE(messages.empty()) << messages.front();
  report << "@name\t" << azl::win32::Narrow(azl::win32::WindowText(window.control("lblDBnam"))) << "\n";

  HWND list = window.control("Lbx");
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) report << "@table\t" << ListItem(list, i) << "\n";

  Click(window.control("AllBtn"));
  ASSERT_TRUE(IsWindowVisible(window.control("ShoBtn")));
  Click(window.control("ShoBtn"));
  ASSERT_TRUE(IsWindowVisible(window.control("Fram1")));
  report << "@shown\n" << azl::win32::testing::EditText(window.control("Rtb1"));

  // ALZ "YES" and "TEXT FIELDS" are checked from the start: text fields
  // are allowed zero lengths.
  Click(window.control("GoBtn(1)"));
  report << "@updated\n" << azl::win32::testing::EditText(window.control("Rtb1"));

  // A pick: "Set Individually", then a click on the first line.
  Click(window.control("OptSing"));
  HWND edit = window.control("Rtb1");
  const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, 4, 0);
  azl::win32::testing::ClickAt(edit, POINT{static_cast<short>(LOWORD(at)) + 2,
                                           static_cast<short>(HIWORD(at)) + 2});
  report << "@picked\t" << window.logic()->PickName << "\n";
  report << "@after\n" << azl::win32::testing::EditText(window.control("Rtb1"));
  EXPECT_TRUE(messages.empty()) << messages.front();

  // Exit Program: the database is released and the window closes.
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kExitPrgId, 0), 0);
  PumpMessages();
  EXPECT_FALSE(window.IsOpen());
}

}  // namespace
