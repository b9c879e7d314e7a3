// The event rules and the keyboard and mouse with the system's own
// controls: the cases every front-end passes (windows/testing/
// event_rule_cases.h, windows/testing/user_input_cases.h), the user's clicks
// sent to the controls as mouse messages and keys through the dialog keys'
// handling, as the program's message loop runs them.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "dbengine/engine.h"
#include "windows/testing/event_rule_cases.h"
#include "windows/testing/user_input_cases.h"
#include "windows/win32/gdi.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

using azl::win32::testing::Click;
using azl::win32::testing::ClickAt;
using azl::win32::testing::PressKey;
using azl::win32::testing::PumpMessages;

// Drives one real VetraWindow through the shared WindowDriver interface: input goes to the
// controls as window messages, and queries read the controls back through the Windows API.
class Win32WindowDriver final : public azl::testing::WindowDriver {
 public:
  Win32WindowDriver() {
    // Message boxes are caught instead of shown, keeping only their text, so a case checks what
    // was said without a modal box stopping it.
    window_.messageBox().setShower([this](HWND, const std::string& text, const std::string&) {
      messages_.push_back(text);
    });
    window_.Show();
    PumpMessages();
  }

  azl::Vetra& Logic() override { return *window_.logic(); }
  azl::VetraControls Controls() override { return window_.controls(); }
  void UserClick(const std::string& control) override { Click(find(control)); }
  void UserClickListItem(int index, bool withCtrl) override {
    HWND list = find("Lbx");
    RECT item{};
    // The item's rectangle is in the list's client coordinates; the click lands at its centre,
    // with MK_CONTROL when a Ctrl-click is asked for.
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    ClickAt(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2},
            withCtrl ? MK_CONTROL : 0);
  }
  void UserClickListingLine(int line, bool twice) override {
    const std::string text = window_.listing().Text();
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    HWND edit = find("Rtb1");
    // Aims five characters into the line, passing that listing offset through ToControl before
    // asking the edit where it is drawn.
    const LRESULT at = SendMessageW(
        edit, EM_POSFROMCHAR, static_cast<WPARAM>(window_.listing().ToControl(static_cast<int>(start) + 5)), 0);
    // EM_POSFROMCHAR packs x and y as 16-bit words; the casts to short keep negative coordinates,
    // and the 2-pixel nudge puts the point inside the character.
    const POINT onName{static_cast<short>(LOWORD(at)) + 2, static_cast<short>(HIWORD(at)) + 2};
    ClickAt(edit, onName);
    // The system reports the second press of a double-click as one of its
    // own (the edit control's class asks for double-clicks).
    if (twice) azl::win32::testing::PressAndRelease(edit, WM_LBUTTONDBLCLK, WM_LBUTTONUP, onName);
  }
  // Every key is pressed on the main window rather than on the focused control.
  void UserPressKey(azl::testing::Key key) override {
    switch (key) {
      case azl::testing::Key::kTab: return PressKey(window_.hwnd(), VK_TAB);
      case azl::testing::Key::kShiftTab: return PressKey(window_.hwnd(), VK_TAB, /*shift=*/true);
      case azl::testing::Key::kEnter: return PressKey(window_.hwnd(), VK_RETURN);
      case azl::testing::Key::kSpace: return PressKey(window_.hwnd(), VK_SPACE);
    }
  }
  void UserOpens(const std::string& path) override {
    // The system dialog is bypassed: the chooser returns the path whatever it is asked, then the
    // same command as DataBase > OPEN runs.
    window_.fileDialog().setChooser([path](HWND, const std::string&) { return std::optional(path); });
    SendMessageW(window_.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kOpenDbId, 0), 0);
    PumpMessages();
  }
  void Focus(const std::string& control) override { SetFocus(find(control)); }
  // Reads the control's own WS_VISIBLE bit, so a control counts as shown even while a parent is
  // hidden, unlike IsWindowVisible.
  bool IsShown(const std::string& control) override {
    return (GetWindowLongPtrW(find(control), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  bool IsChecked(const std::string& control) override {
    return SendMessageW(find(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  std::string CaptionOf(const std::string& control) override {
    return azl::win32::Narrow(azl::win32::WindowText(find(control)));
  }
  std::string ListingText() override { return azl::win32::testing::EditText(find("Rtb1")); }
  // Only these eleven controls are recognised; focus anywhere else, or nowhere, gives an empty
  // name.
  std::string FocusedControl() override {
    for (const char* name : {"Rtb1", "Lbx", "ZLF(1)", "ZLF(2)", "GoBtn(1)", "CanclBtn", "ALZ",
                             "AllBtn", "ShoBtn", "ClosBtn", "OptSing"}) {
      if (GetFocus() == window_.control(name)) return name;
    }
    return "";
  }
  azl::testing::Picture PictureOf(const std::string& control) override {
    azl::win32::testing::Pixels pixels = azl::win32::testing::ScreenPixels(find(control));
    return {pixels.width, pixels.height, std::move(pixels.values)};
  }
  std::vector<std::string> Messages() override { return messages_; }
  bool WindowIsOpen() override { return window_.IsOpen() && IsWindowVisible(window_.hwnd()); }

 private:
  // A name with no control throws, so the case fails naming it instead of sending messages to a
  // null window.
  HWND find(const std::string& name) {
    HWND control = window_.control(name);
    if (control == nullptr) throw std::runtime_error("no control " + name);
    return control;
  }

  azl::win32::VetraWindow window_{azl::NewJetEngine(), /*endsProgram=*/false};
  std::vector<std::string> messages_;
};

class Win32WindowCases : public ::testing::TestWithParam<azl::testing::EventRuleCase> {};

// Each case builds its own driver and window, so no state passes from one case to the next.
TEST_P(Win32WindowCases, Holds) {
  Win32WindowDriver window;
  GetParam().run(window);
}

const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(EventRules, Win32WindowCases, ::testing::ValuesIn(azl::testing::EventRuleCases()),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(UserInput, Win32WindowCases, ::testing::ValuesIn(azl::testing::UserInputCases()),
                         kCaseName);

}  // namespace
