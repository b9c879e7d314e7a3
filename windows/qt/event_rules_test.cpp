// The event rules and the keyboard and mouse with the real Qt widgets: the
// cases every front-end passes (windows/testing/event_rule_cases.h,
// windows/testing/user_input_cases.h), driven through Qt's own events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dbengine/engine.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/vetra_window.h"
#include "windows/testing/event_rule_cases.h"
#include "windows/testing/user_input_cases.h"

namespace {

// Runs the shared event-rule and user-input cases against a real VetraWindow with a Jet engine;
// Holds builds a new driver for each case, so the window, the engine and the recorded messages
// start fresh every time.
class QtWindowDriver final : public azl::testing::WindowDriver {
 public:
  QtWindowDriver() {
    // The shower stores each message's text in messages_ instead of showing a modal box, so a case
    // neither blocks on one nor loses it; the parent and caption are dropped.
    window_.messageBox().setShower(
        [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text.toStdString()); });
    window_.show();
    // The active window, as the user's: only its focus widget has the focus.
    window_.activateWindow();
    // Holds asserts this before running a case, so no case runs against a window that never became
    // active.
    exposed_ = QTest::qWaitForWindowActive(&window_);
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
    // Item rectangles are in viewport coordinates and the viewport takes the list's mouse events,
    // so the click goes there, at the item's centre.
    const QPoint centre = list->visualItemRect(list->item(index)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton,
                      withCtrl ? Qt::ControlModifier : Qt::KeyboardModifiers(), centre);
  }
  void UserClickListingLine(int line, bool twice) override {
    auto* rtb1 = find<azl::ui::ListingEdit>("Rtb1");
    // Offset five lies past a four-character prefix such as "[T] " in the listing lines, so the
    // point falls on the field name; the caret rectangle's centre sits mid-line.
    const QPoint onName = rtb1->caretRect(rtb1->lineStart(line) + 5).center();
    // Through the window, as the platform delivers it: a double-click is a
    // press and a release, then a second press that Qt also reports as a
    // double-click, and a release.
    const QPoint at = rtb1->viewport()->mapTo(&window_, onName);
    if (twice) {
      QTest::mouseDClick(window_.windowHandle(), Qt::LeftButton, {}, at);
    } else {
      QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, at);
    }
  }
  void UserPressKey(azl::testing::Key key) override {
    switch (key) {
      case azl::testing::Key::kTab:
        return QTest::keyClick(window_.windowHandle(), Qt::Key_Tab);
      case azl::testing::Key::kShiftTab:
        // Qt reports Shift+Tab from a keyboard as Key_Backtab with the Shift modifier, so both are
        // sent to move the focus backward.
        return QTest::keyClick(window_.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
      case azl::testing::Key::kEnter:
        return QTest::keyClick(window_.windowHandle(), Qt::Key_Return);
      case azl::testing::Key::kSpace:
        return QTest::keyClick(window_.windowHandle(), Qt::Key_Space);
    }
  }
  void UserOpens(const std::string& path) override {
    // The scripted chooser answers path, and triggering the OpenDb action then opens it through
    // the same code as the menu; the chooser stays in place for any later open in the case.
    window_.fileDialog().setChooser([path](QWidget*, const azl::ui::FileChoice&) {
      return std::optional(QString::fromStdString(path));
    });
    window_.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
  }
  void Focus(const std::string& control) override { find<QWidget>(control)->setFocus(); }
  // isHidden reflects only the control's own flag, so a control counts as shown even while its
  // container is hidden.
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
  std::string FocusedControl() override {
    QWidget* focused = QApplication::focusWidget();
    // The name is empty when nothing has the focus or when the focused widget carries no object
    // name.
    return focused != nullptr ? focused->objectName().toStdString() : std::string();
  }
  azl::testing::Picture PictureOf(const std::string& control) override {
    // Drawn as the window draws it, so that what lies over the control shows.
    QWidget* widget = find<QWidget>(control);
    const QImage image =
        window_.grab(QRect(widget->mapTo(&window_, QPoint(0, 0)), widget->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    azl::testing::Picture picture{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
      // Each row is read from its own scan line, width words at a time, so the pixels come out in
      // row order whatever the image's stride.
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      picture.pixels.insert(picture.pixels.end(), row, row + image.width());
    }
    return picture;
  }
  std::vector<std::string> Messages() override { return messages_; }
  bool WindowIsOpen() override { return window_.isVisible(); }

 private:
  template <typename T>
  T* find(const std::string& name) {
    T* widget = window_.findChild<T*>(QString::fromStdString(name));
    // A wrong control name fails the case with this message instead of dereferencing null.
    if (widget == nullptr) throw std::runtime_error("no control " + name);
    return widget;
  }

  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  std::vector<std::string> messages_;
  bool exposed_ = false;
};

class QtWindowCases : public ::testing::TestWithParam<azl::testing::EventRuleCase> {};

TEST_P(QtWindowCases, Holds) {
  QtWindowDriver window;
  ASSERT_TRUE(window.exposed());
  GetParam().run(window);
}

// Names each test after its case; gtest needs these names unique and made only of letters, digits
// and underscores.
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(EventRules, QtWindowCases, ::testing::ValuesIn(azl::testing::EventRuleCases()),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(UserInput, QtWindowCases, ::testing::ValuesIn(azl::testing::UserInputCases()),
                         kCaseName);

}  // namespace
