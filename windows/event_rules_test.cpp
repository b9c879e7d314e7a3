// The event rules with the real widgets: a program change of a box value or
// of a list item's selected flag runs its handler at once, nested, before
// the change returns; and an engine error in a handler is reported, never
// thrown through Qt's event dispatch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dbengine/engine.h"
#include "windows/listing_view.h"
#include "windows/vetra_window.h"

namespace {

class EventRules : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.messageBox().setShower(
        [this](QWidget*, const QString& text, const QString&) { messages_.push_back(text); });
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  template <typename T>
  T* find(const char* name) {
    return window_.findChild<T*>(QLatin1String(name));
  }
  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  QStringList messages_;
};

TEST_F(EventRules, ProgramChangeOfTextBoxRunsItsHandlerNested) {
  // Clearing the only checked kind box makes its handler check the other:
  // done by the time SetValue returns.
  window_.controls().ZLF1.SetValue(azl::kUnchecked);
  EXPECT_TRUE(find<QCheckBox>("ZLF(2)")->isChecked());
  EXPECT_EQ(window_.logic().UpdMode, azl::kModeMemo);
}

TEST_F(EventRules, UserClickOnBoxRunsItsHandler) {
  QTest::mouseClick(find<QCheckBox>("ZLF(2)"), Qt::LeftButton);  // boxes live in a hidden frame
  EXPECT_EQ(window_.logic().UpdMode, azl::kModeTextAndMemo);
  find<QCheckBox>("ALZ")->click();
  EXPECT_EQ(find<QCheckBox>("ALZ")->text(), QStringLiteral("        NO"));
}

TEST_F(EventRules, ProgramSelectionChangeRunsListHandlerNested) {
  azl::ListBox& lbx = window_.controls().Lbx;
  lbx.AddItem("Customers");
  lbx.AddItem("Orders");
  window_.controls().Rtb1.SetText("[T] Name\tTrue\n");
  EXPECT_TRUE(find<QPushButton>("ShoBtn")->isHidden()) << "adding items runs nothing";

  lbx.SetSelected(1, true);
  EXPECT_FALSE(find<QPushButton>("ShoBtn")->isHidden());
  EXPECT_EQ(find<azl::ui::ListingEdit>("Rtb1")->toPlainText(), QString());
  EXPECT_EQ(lbx.CurrentText(), "Orders");
  EXPECT_TRUE(lbx.Selected(1));
  EXPECT_FALSE(lbx.Selected(0));
}

TEST_F(EventRules, UserCtrlClickAddsToTheSelection) {
  azl::ListBox& lbx = window_.controls().Lbx;
  for (const char* name : {"A", "B", "C"}) lbx.AddItem(name);
  auto* list = find<QListWidget>("Lbx");
  auto centre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
  EXPECT_TRUE(lbx.Selected(0));
  EXPECT_FALSE(lbx.Selected(1));
  EXPECT_TRUE(lbx.Selected(2));
  EXPECT_FALSE(find<QPushButton>("ShoBtn")->isHidden());
}

TEST_F(EventRules, EngineErrorInAHandlerIsReportedAndTheWindowStaysUsable) {
  // A table selected but no database open: the run's first lookup fails.
  window_.controls().Lbx.AddItem("Gone");
  window_.controls().Lbx.SetSelected(0, true);
  find<QPushButton>("ShoBtn")->click();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(window_.logic().ListBusy, azl::kFalse);
  EXPECT_TRUE(window_.isVisible());
}

}  // namespace
