// The event rules with the real Qt widgets: the cases every front-end passes
// (windows/testing/event_rule_cases.h), driven through Qt's own events.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dbengine/engine.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/vetra_window.h"
#include "windows/testing/event_rule_cases.h"

namespace {

class QtWindowDriver final : public azl::testing::WindowDriver {
 public:
  QtWindowDriver() {
    window_.messageBox().setShower(
        [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text.toStdString()); });
    window_.show();
    exposed_ = QTest::qWaitForWindowExposed(&window_);
  }
  bool exposed() const { return exposed_; }

  azl::Vetra& Logic() override { return window_.logic(); }
  azl::VetraControls Controls() override { return window_.controls(); }
  void UserClick(const std::string& control) override {
    // Boxes and buttons may lie in a hidden frame: QTest clicks them there too.
    QTest::mouseClick(find<QAbstractButton>(control), Qt::LeftButton);
  }
  void UserClickListItem(int index, bool withCtrl) override {
    auto* list = find<QListWidget>("Lbx");
    const QPoint centre = list->visualItemRect(list->item(index)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton,
                      withCtrl ? Qt::ControlModifier : Qt::KeyboardModifiers(), centre);
  }
  bool IsShown(const std::string& control) override { return !find<QWidget>(control)->isHidden(); }
  bool IsChecked(const std::string& control) override {
    return find<QCheckBox>(control)->isChecked();
  }
  std::string CaptionOf(const std::string& control) override {
    return find<QAbstractButton>(control)->text().toStdString();
  }
  std::string ListingText() override {
    return find<azl::ui::ListingEdit>("Rtb1")->toPlainText().toStdString();
  }
  std::vector<std::string> Messages() override { return messages_; }
  bool WindowIsOpen() override { return window_.isVisible(); }

 private:
  template <typename T>
  T* find(const std::string& name) {
    T* widget = window_.findChild<T*>(QString::fromStdString(name));
    if (widget == nullptr) throw std::runtime_error("no control " + name);
    return widget;
  }

  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  std::vector<std::string> messages_;
  bool exposed_ = false;
};

class QtEventRules : public ::testing::TestWithParam<azl::testing::EventRuleCase> {};

TEST_P(QtEventRules, Hold) {
  QtWindowDriver window;
  ASSERT_TRUE(window.exposed());
  GetParam().run(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, QtEventRules,
                         ::testing::ValuesIn(azl::testing::EventRuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
