// The listing view: the caret operations that pick a field's name from a
// line, the mouse-up that starts a pick, and a long listing that is laid out
// only where it shows.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "windows/qt/listing_view.h"

namespace {

using azl::ui::ListingEdit;
using azl::ui::ListingViewAdapter;

constexpr char kListing[] = "[T] A\tTrue\n[M] First  Name\tFalse\n[T] b\tTrue\n";

// The steps of a pick: back to the line start, on to the space after the
// kind mark, then over the name up to the tab.
std::string PickFrom(ListingViewAdapter& view) {
  view.UpTo("\n", /*forward=*/false);
  view.UpTo(" ", /*forward=*/true);
  view.SpanUntil("\t");
  return view.SelectedText();
}

TEST(ListingView, TextComesBackAsSetFinalLineFeedIncluded) {
  ListingEdit edit;
  ListingViewAdapter view(&edit);
  view.SetText(kListing);
  EXPECT_EQ(view.Text(), kListing);
  view.SetText("");
  EXPECT_EQ(view.Text(), "");
}

TEST(ListingView, PickSelectsTheSpaceAndNameOfTheCaretsLine) {
  struct Case {
    int caret;  // where the click left the caret
    const char* selected;
  };
  // Line starts: 0, 11, 33; the text ends at 44.
  const Case cases[] = {
      {0, " A"},                // start of the first line
      {8, " A"},                // in the value column
      {11, " First  Name"},     // start of a line, inner spaces kept
      {17, " First  Name"},     // inside the name
      {32, " First  Name"},     // just before the line feed
      {35, " b"},               // the last line
      {44, ""},                 // below the last line: nothing to pick
  };
  ListingEdit edit;
  ListingViewAdapter view(&edit);
  view.SetText(kListing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    edit.setCaret(c.caret);
    EXPECT_EQ(PickFrom(view), c.selected);
  }
}

TEST(ListingView, MoveUpToStopsAtTheEndsOfTheText) {
  ListingEdit edit;
  ListingViewAdapter view(&edit);
  view.SetText("no line feed here");
  view.UpTo("\n", /*forward=*/false);
  EXPECT_EQ(edit.caret(), 0);
  view.UpTo("\t", /*forward=*/true);
  EXPECT_EQ(edit.caret(), 17);
  view.SpanUntil("\t");
  EXPECT_EQ(view.SelectedText(), "");
}

class ListingMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_.resize(400, 200);
    edit_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit_));
    view_.SetText(kListing);
    // Record where the caret stood when the mouse-up was raised.
    QObject::connect(&edit_, &ListingEdit::mouseUp, &edit_, [this](int button, int, int, int) {
      buttons_.push_back(button);
      lines_.push_back(edit_.lineOf(edit_.caret()));
    });
  }
  // A point in the value column of line `line`.
  QPoint valueOf(int line) {
    const int lineFeed = edit_.lineStart(line + 1) - 1;
    return edit_.caretRect(lineFeed - 2).center();
  }
  ListingEdit edit_;
  ListingViewAdapter view_{&edit_};
  std::vector<int> buttons_;
  std::vector<int> lines_;
};

TEST_F(ListingMouse, ReleasingAnyButtonRaisesMouseUpWithTheCaretOnTheClickedLine) {
  const struct {
    Qt::MouseButton button;
    int code;
    int line;
  } cases[] = {{Qt::LeftButton, 1, 1}, {Qt::RightButton, 2, 2}, {Qt::MiddleButton, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    buttons_.clear();
    lines_.clear();
    QTest::mouseClick(edit_.viewport(), c.button, {}, valueOf(c.line));
    ASSERT_EQ(buttons_.size(), 1u);
    EXPECT_EQ(buttons_[0], c.code);
    EXPECT_EQ(lines_[0], c.line);
  }
}

TEST_F(ListingMouse, ClickFarDownALongListingPicksTheLineUnderTheMouse) {
  // 40,000 lines: the view scrolls to the end with the keyboard, and a click
  // on a line in sight puts the caret on that line, whose name is picked.
  std::string listing;
  for (int i = 0; i < 40000; ++i) listing += "[T] Field " + std::to_string(i) + "\tTrue\n";
  view_.SetText(listing);
  edit_.setFocus();
  QTest::keyClick(&edit_, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(edit_.caret(), static_cast<int>(listing.size()));
  const int line = 39990;
  ASSERT_TRUE(edit_.viewport()->rect().contains(valueOf(line)));
  QTest::mouseClick(edit_.viewport(), Qt::LeftButton, {}, valueOf(line));
  ASSERT_EQ(lines_, std::vector<int>{line});
  EXPECT_EQ(PickFrom(view_), " Field 39990");

  // Only whole lines show: a click in the strip below the last of them, or
  // in the margin above the first, lands on a line in sight.
  edit_.verticalScrollBar()->setValue(20000);
  for (const int y : {edit_.viewport()->height() - 2, 1}) {
    SCOPED_TRACE(y);
    QTest::mouseClick(edit_.viewport(), Qt::LeftButton, {}, QPoint(20, y));
    EXPECT_TRUE(edit_.viewport()->rect().contains(edit_.caretRect(edit_.caret())));
    EXPECT_EQ(edit_.verticalScrollBar()->value(), 20000);
  }
}

TEST_F(ListingMouse, ShiftWithArrowKeysOrADragSelectsAndCopyTakesTheSelection) {
  edit_.setFocus();
  QTest::keyClick(&edit_, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(edit_.selectedText(), QStringLiteral("[T] A\tTrue\n"));
  QTest::keyClick(&edit_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[T] A\tTrue\n"));

  const QPoint from = edit_.caretRect(edit_.lineStart(1)).center();
  const QPoint to = edit_.caretRect(edit_.lineStart(1) + 9).center();
  QTest::mousePress(edit_.viewport(), Qt::LeftButton, {}, from);
  QMouseEvent drag(QEvent::MouseMove, to, edit_.viewport()->mapToGlobal(to), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit_.viewport(), &drag);
  QTest::mouseRelease(edit_.viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(edit_.selectedText(), QStringLiteral("[M] First"));
}

}  // namespace
