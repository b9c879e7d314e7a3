// The event rules with the system's own controls: the cases every front-end
// passes (windows/testing/event_rule_cases.h), the user's clicks sent to the
// controls as mouse messages.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dbengine/engine.h"
#include "windows/testing/event_rule_cases.h"
#include "windows/win32/gdi.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

using azl::win32::testing::Click;
using azl::win32::testing::ClickAt;

class Win32WindowDriver final : public azl::testing::WindowDriver {
 public:
  Win32WindowDriver() {
    window_.messageBox().setShower([this](HWND, const std::string& text, const std::string&) {
      messages_.push_back(text);
    });
    window_.Show();
    azl::win32::testing::PumpMessages();
  }

  azl::Vetra& Logic() override { return *window_.logic(); }
  azl::VetraControls Controls() override { return window_.controls(); }
  void UserClick(const std::string& control) override { Click(find(control)); }
  void UserClickListItem(int index, bool withCtrl) override {
    HWND list = find("Lbx");
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    ClickAt(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2},
            withCtrl ? MK_CONTROL : 0);
  }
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
  std::vector<std::string> Messages() override { return messages_; }
  bool WindowIsOpen() override { return window_.IsOpen() && IsWindowVisible(window_.hwnd()); }

 private:
  HWND find(const std::string& name) {
    HWND control = window_.control(name);
    if (control == nullptr) throw std::runtime_error("no control " + name);
    return control;
  }

  azl::win32::VetraWindow window_{azl::NewJetEngine(), /*endsProgram=*/false};
  std::vector<std::string> messages_;
};

class Win32EventRules : public ::testing::TestWithParam<azl::testing::EventRuleCase> {};

TEST_P(Win32EventRules, Hold) {
  Win32WindowDriver window;
  GetParam().run(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32EventRules,
                         ::testing::ValuesIn(azl::testing::EventRuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
