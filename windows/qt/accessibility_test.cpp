// The main window as accessibility tools see it, through Qt's accessibility
// interfaces: every control has a name, and the listing, which paints its
// text itself, gives its text, lines, caret and selection, and takes a caret
// and a selection set by a tool.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "dbengine/engine.h"
#include "windows/design/vetra_design.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/vetra_window.h"

namespace {

namespace d = azl::design;

// A listing of three lines; positions count UTF-16 units.
const QString kListing = QStringLiteral("[T] Name\tTrue\n[M] Long note\tFalse\n[T] Zip\tTrue\n");

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    window_.controls().Fram1.SetVisible(true);
    listing_ = window_.findChild<azl::ui::ListingEdit*>(QStringLiteral("Rtb1"));
    window_.controls().Rtb1.SetText(kListing.toStdString());
    listingInterface_ = QAccessible::queryAccessibleInterface(listing_);
    ASSERT_NE(listingInterface_, nullptr);
    text_ = listingInterface_->textInterface();
    ASSERT_NE(text_, nullptr) << "the listing offers no text interface";
  }

  azl::ui::VetraWindow window_{azl::NewJetEngine()};
  azl::ui::ListingEdit* listing_ = nullptr;
  QAccessibleInterface* listingInterface_ = nullptr;
  QAccessibleTextInterface* text_ = nullptr;
};

TEST_F(Accessibility, EveryControlHasAName) {
  for (const d::ControlDesign& design : d::kVetraControls) {
    SCOPED_TRACE(design.name);
    QWidget* widget = window_.findChild<QWidget*>(QLatin1String(design.name));
    ASSERT_NE(widget, nullptr);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty());
  }
}

TEST_F(Accessibility, ListingIsAReadOnlyTextOfLines) {
  EXPECT_EQ(listingInterface_->role(), QAccessible::EditableText);
  EXPECT_TRUE(listingInterface_->state().readOnly);
  EXPECT_TRUE(listingInterface_->state().multiLine);
  EXPECT_EQ(listingInterface_->text(QAccessible::Name),
            QStringLiteral("Fields and whether they allow zero length"));
  ASSERT_EQ(text_->characterCount(), kListing.size());
  EXPECT_EQ(text_->text(0, text_->characterCount()), kListing);
  EXPECT_EQ(text_->text(18, 27), QStringLiteral("Long note"));

  // A line is read from its start through its line feed, from anywhere in it.
  struct Case {
    int offset;
    QAccessible::TextBoundaryType boundary;
    enum { kBefore, kAt, kAfter } where;
    QString line;
    int start, end;
  };
  const Case cases[] = {
      {0, QAccessible::LineBoundary, Case::kAt, "[T] Name\tTrue\n", 0, 14},
      {20, QAccessible::LineBoundary, Case::kAt, "[M] Long note\tFalse\n", 14, 34},
      {33, QAccessible::LineBoundary, Case::kAt, "[M] Long note\tFalse\n", 14, 34},  // its line feed
      {20, QAccessible::LineBoundary, Case::kBefore, "[T] Name\tTrue\n", 0, 14},
      {20, QAccessible::LineBoundary, Case::kAfter, "[T] Zip\tTrue\n", 34, 47},
      {47, QAccessible::LineBoundary, Case::kAt, "", 47, 47},  // below the last line
      {5, QAccessible::CharBoundary, Case::kAt, "a", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    int start = -1, end = -1;
    const QString got =
        c.where == Case::kAt       ? text_->textAtOffset(c.offset, c.boundary, &start, &end)
        : c.where == Case::kBefore ? text_->textBeforeOffset(c.offset, c.boundary, &start, &end)
                                   : text_->textAfterOffset(c.offset, c.boundary, &start, &end);
    EXPECT_EQ(got, c.line);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST_F(Accessibility, CaretAndSelectionAreTheListingsBothWays) {
  // The pick's steps select " Long note" on the second line.
  window_.controls().Rtb1.UpTo("\n", /*forward=*/false);  // at 0
  listing_->setCaret(20);
  window_.controls().Rtb1.UpTo("\n", /*forward=*/false);
  window_.controls().Rtb1.UpTo(" ", /*forward=*/true);
  window_.controls().Rtb1.SpanUntil("\t");
  EXPECT_EQ(text_->cursorPosition(), 27);
  ASSERT_EQ(text_->selectionCount(), 1);
  int start = -1, end = -1;
  text_->selection(0, &start, &end);
  EXPECT_EQ(text_->text(start, end), QStringLiteral(" Long note"));

  // A tool moves the caret and selects: the view follows.
  text_->setCursorPosition(38);
  EXPECT_EQ(listing_->caret(), 38);
  EXPECT_EQ(text_->selectionCount(), 0);
  text_->setSelection(0, 38, 41);
  EXPECT_EQ(listing_->selectedText(), QStringLiteral("Zip"));
  text_->removeSelection(0);
  EXPECT_EQ(text_->selectionCount(), 0);
}

TEST_F(Accessibility, CharacterPlacesAndPointsAgree) {
  for (int offset : {0, 4, 15, 20, 40}) {
    SCOPED_TRACE(offset);
    const QRect place = text_->characterRect(offset);
    ASSERT_TRUE(place.isValid());
    EXPECT_EQ(text_->offsetAtPoint(place.center() - QPoint(place.width() / 4, 0)), offset);
  }
  EXPECT_EQ(text_->offsetAtPoint(listing_->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

}  // namespace
