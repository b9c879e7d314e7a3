// The system's dialogs as the window uses them, answered as a user answers
// them (from a second thread, through the dialogs' own buttons): the
// password prompt, a file-open dialog given a name in a missing folder or
// cancelled, a message whose details show behind its Help button, and a
// Yes/No question.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "windows/design/design.h"
#include "windows/win32/adapters.h"
#include "windows/win32/gdi.h"
#include "windows/win32/resources.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

using azl::win32::testing::AnswerDialog;
using azl::win32::testing::PressDialogButton;

std::string ItemText(HWND dialog, int id) {
  return azl::win32::Narrow(azl::win32::WindowText(GetDlgItem(dialog, id)));
}

TEST(Win32Dialogs, PasswordPromptReturnsWhatWasTypedAndNothingOnCancel) {
  std::string prompt;
  std::thread user = AnswerDialog(GetCurrentThreadId(), [&prompt](HWND dialog) {
    prompt = ItemText(dialog, AZL_IDC_PASSWORD_PROMPT);
    SetDlgItemTextW(dialog, AZL_IDC_PASSWORD_EDIT, L"s3cret \u00e9");
    PressDialogButton(dialog, IDOK);
    return true;
  });
  const std::optional<std::string> typed = azl::win32::AskWithPasswordDialog(nullptr, "C:\\data\\a.mdb");
  user.join();
  EXPECT_EQ(typed, std::optional<std::string>("s3cret \xc3\xa9"));
  EXPECT_EQ(prompt, "Password of C:\\data\\a.mdb:");

  user = AnswerDialog(GetCurrentThreadId(), [](HWND dialog) {
    SetDlgItemTextW(dialog, AZL_IDC_PASSWORD_EDIT, L"typed, then cancelled");
    PressDialogButton(dialog, IDCANCEL);
    return true;
  });
  const std::optional<std::string> cancelled = azl::win32::AskWithPasswordDialog(nullptr, "a.mdb");
  user.join();
  EXPECT_EQ(cancelled, std::nullopt);
}

// A name typed in a folder that does not exist comes back as typed, as one
// of a missing file does: the open command reports either (3044, 3024).
TEST(Win32Dialogs, FileDialogReturnsANameInAMissingFolderAsTyped) {
  const std::string typed = "Z:\\no-such-folder-of-azledit\\x.mdb";
  std::thread user = AnswerDialog(GetCurrentThreadId(), [&typed](HWND dialog) {
    // The file name box: a combo box (cmb13) in the explorer style, an edit
    // (edt1) in the old one.
    HWND name = GetDlgItem(dialog, 0x47c);
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    if (name == nullptr) return false;
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(azl::win32::Widen(typed).c_str()));
    PressDialogButton(dialog, IDOK);
    return true;
  });
  const std::optional<std::string> chosen = azl::win32::AskWithOpenDialog(nullptr, "*.mdb");
  user.join();
  EXPECT_EQ(chosen, std::optional<std::string>(typed));
}

TEST(Win32Dialogs, CancellingTheFileDialogOpensNothingAndSaysNothing) {
  azl::win32::VetraWindow window(azl::NewJetEngine(), /*endsProgram=*/false);
  std::vector<std::string> messages;
  window.messageBox().setShower(
      [&messages](HWND, const std::string& text, const std::string&) { messages.push_back(text); });
  window.Show();
  std::atomic<bool> cancelled{false};
  std::thread user = AnswerDialog(GetCurrentThreadId(), [&cancelled](HWND dialog) {
    PressDialogButton(dialog, IDCANCEL);
    cancelled = true;
    return true;
  });
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kOpenDbId, 0), 0);
  user.join();
  azl::win32::testing::PumpMessages();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(window.logic()->Db, nullptr);
  EXPECT_EQ(window.controls().Lbx.Count(), 0);
}

TEST(Win32Dialogs, AMessagesDetailsShowOnlyWhenTheUserAsksForThem) {
  bool hiddenFirst = false;
  bool shownOnRequest = false;
  std::string text;
  std::string details;
  std::thread user = AnswerDialog(GetCurrentThreadId(), [&](HWND dialog) {
    HWND more = GetDlgItem(dialog, AZL_IDC_MESSAGE_MORE);
    HWND shown = GetDlgItem(dialog, AZL_IDC_MESSAGE_DETAILS);
    if (more == nullptr || shown == nullptr) return false;
    text = ItemText(dialog, AZL_IDC_MESSAGE_TEXT);
    details = ItemText(dialog, AZL_IDC_MESSAGE_DETAILS);
    hiddenFirst = !IsWindowVisible(shown);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(AZL_IDC_MESSAGE_MORE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(more));
    shownOnRequest = IsWindowVisible(shown) != FALSE;
    PressDialogButton(dialog, IDOK);
    return true;
  });
  azl::win32::ShowMessageBox(nullptr, "The file is damaged.", "page 7: bad row count\noffset 12");
  user.join();
  EXPECT_EQ(text, "The file is damaged.");
  EXPECT_EQ(details, "page 7: bad row count\r\noffset 12");
  EXPECT_TRUE(hiddenFirst);
  EXPECT_TRUE(shownOnRequest);
}

// The question after a disallow: Yes and No answer as pressed, and No is
// the button Enter presses, so a hurried Enter changes nothing.
TEST(Win32Dialogs, AYesNoQuestionAnswersAsPressedAndDefaultsToNo) {
  for (const int button : {IDYES, IDNO}) {
    SCOPED_TRACE(button);
    std::string title;
    int default_button = 0;
    std::thread user = AnswerDialog(GetCurrentThreadId(), [&](HWND dialog) {
      if (GetDlgItem(dialog, IDYES) == nullptr) return false;
      title = azl::win32::Narrow(azl::win32::WindowText(dialog));
      // The button Enter presses: the one with the focus, drawn as the
      // default.
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) &&
          gui.hwndFocus != nullptr &&
          (GetWindowLongW(gui.hwndFocus, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0) {
        default_button = GetDlgCtrlID(gui.hwndFocus);
      }
      PressDialogButton(dialog, button);
      return true;
    });
    const bool yes = azl::win32::AskYesNoBox(nullptr, "Change them to Null now?");
    user.join();
    EXPECT_EQ(yes, button == IDYES);
    EXPECT_EQ(title, azl::design::kProgramTitle);
    EXPECT_EQ(default_button, IDNO);
  }
}

}  // namespace
