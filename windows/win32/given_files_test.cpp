// Files given to azledit.exe rather than chosen in its dialog: the file
// named on the command line opens once the splash has handed over, with no
// dialog shown; files dropped on the main window (WM_DROPFILES, as Explorer
// sends it) open as the open command opens a chosen one, and several files
// or a folder get a word.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "tests/test_support.h"
#include "windows/win32/gdi.h"
#include "windows/win32/program.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;
using azl::win32::Narrow;
using azl::win32::Widen;
using azl::win32::testing::PumpMessages;

constexpr char kFixture[] = "real/jet4-4-tables-azl-mixed.mdb";
const std::vector<std::string> kTables = {"Table1", "Table2", "Table3", "Table4"};

std::vector<std::string> ItemsOf(HWND list) {
  std::vector<std::string> items;
  const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    items.push_back(Narrow(text));
  }
  return items;
}

TEST(Win32ProgramStart, TheFileGivenOpensAfterTheSplashWithNoDialog) {
  const ScratchCopy database(DataFile(kFixture));
  azl::win32::testing::DialogWatch watch(GetCurrentThreadId());
  azl::win32::Program program({database.path().wstring()}, /*endsProgram=*/false);
  program.Start();
  program.splash().Form_activate();
  KillTimer(program.splash().hwnd(), azl::win32::SplashWindow::kTimer1);  // the test ticks
  for (int tick = 0; tick < 13; ++tick) program.splash().Timer1_Timer();
  PumpMessages();

  ASSERT_NE(program.main(), nullptr);
  EXPECT_FALSE(program.splash().IsOpen());
  EXPECT_EQ(ItemsOf(program.main()->control("Lbx")), kTables);
  EXPECT_EQ(Narrow(azl::win32::WindowText(program.main()->control("lblDBnam"))),
            Narrow(database.path().wstring()));
  EXPECT_EQ(watch.seen(), 0);
}

// A drop as Explorer sends it: the names in global memory after a
// DROPFILES header, each ending in a NUL, the list in a second one. The
// window frees it (DragFinish).
void SendDrop(HWND window, const std::vector<std::wstring>& names) {
  std::size_t chars = 1;
  for (const std::wstring& name : names) chars += name.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* at = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& name : names) {
    name.copy(at, name.size());
    at += name.size() + 1;
  }
  GlobalUnlock(memory);
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  PumpMessages();
}

class Win32Drop : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.messageBox().setShower(
        [this](HWND, const std::string& text, const std::string&) { messages_.push_back(text); });
    window_.Show();
    PumpMessages();
  }
  azl::win32::VetraWindow window_{azl::NewJetEngine(), /*endsProgram=*/false};
  std::vector<std::string> messages_;
};

TEST_F(Win32Drop, OneDatabaseFileOpens) {
  const ScratchCopy database(DataFile(kFixture));
  SendDrop(window_.hwnd(), {database.path().wstring()});
  EXPECT_EQ(ItemsOf(window_.control("Lbx")), kTables);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Win32Drop, SeveralFilesOrAFolderGetAPlainWord) {
  const ScratchCopy database(DataFile(kFixture));
  const ScratchDir folder;
  SendDrop(window_.hwnd(), {database.path().wstring(), database.path().wstring()});
  SendDrop(window_.hwnd(), {folder.path().wstring()});
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           "Please give one database file at a time.",
                           Narrow(folder.path().wstring()) +
                               "\n\nThis is a folder. Please give one database file."}));
  EXPECT_TRUE(ItemsOf(window_.control("Lbx")).empty());
}

}  // namespace
