// The main window at its first display: every control at its place, with its
// caption, design-time value and visibility; the window, its menu and the
// listing view's setup.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <cmath>

#include "dbengine/engine.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/program.h"
#include "windows/qt/vetra_window.h"

namespace {

// Twips to logical pixels, by the definition of a twip (1/1440 inch).
int px(int twips) {
  // At 96 logical dots per inch one pixel is 15 twips, so the design's multiples of 15 convert
  // exactly, e.g. 7395 twips to 493 pixels; at other densities lround rounds each value to the
  // nearest pixel on its own.
  return static_cast<int>(std::lround(twips * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 1440.0));
}

// Label, button and group box are tried in that order; any other widget yields an empty string.
QString captionOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) return frame->title();
  return QString();
}

// One control as the design places it, relative to its container's top-left corner; the placement
// test and the fit test both walk these rows.
struct ControlRow {
  const char* name;
  const char* container;
  const char* caption;  // nullptr: the control has none
  int left, top, width, height;  // twips
  bool sizeFollowsCaption;       // auto-size label: only its place is fixed
  int value;                     // check box design-time value, -1 for none
  bool visible;                  // at first display
};

constexpr const char* kClient = "VetraClient";

// Visibility here is what isVisible reports, false for every child of a hidden panel, so all rows
// under Fram3, ALZfram and Fram1 are false whatever the child's own flag.
const ControlRow kControls[] = {
    {"Frame1", kClient, nullptr, 0, 0, 7395, 45, false, -1, true},
    {"lblDBnam", kClient, "Db name", 315, 90, 6855, 270, false, -1, true},
    {"Fram2", kClient, nullptr, 150, 585, 2160, 2415, false, -1, true},
    {"Label4", "Fram2", " TABLE NAMES ", 0, 0, 2160, 330, false, -1, true},
    {"Lbx", "Fram2", nullptr, 0, 405, 2160, 0, false, -1, true},  // height: whole rows
    {"Fram3", kClient, nullptr, 150, 3045, 2160, 870, false, -1, false},
    {"AllBtn", "Fram3", "ALL", 0, 75, 870, 300, false, -1, false},
    {"ShoBtn", "Fram3", "SHOW FIELDS", 1110, 75, 1050, 300, false, -1, false},
    {"Label5", "Fram3", " Multiple Select. Use mouse  with SHIFT or CTRL keys", 15, 480, 1995, 390, false, -1, false},
    {"ALZfram", kClient, "ALLOW ZERO LENGTH'S", 150, 4050, 2160, 2370, false, -1, false},
    {"ALZ", "ALZfram", "        YES", 180, 240, 1590, 300, false, 1, false},
    {"Frame3", "ALZfram", nullptr, 30, 570, 2100, 45, false, -1, false},
    {"ZLF(1)", "ALZfram", "TEXT FIELDS", 180, 885, 1590, 300, false, 1, false},
    {"ZLF(2)", "ALZfram", "MEMO FIELDS", 180, 1290, 1590, 435, false, 0, false},
    {"GoBtn(1)", "ALZfram", "UpDate", 105, 1815, 780, 405, false, -1, false},
    {"CanclBtn", "ALZfram", "Cancel", 1275, 1815, 780, 405, false, -1, false},
    {"Fram1", kClient, nullptr, 2385, 570, 4815, 6675, false, -1, false},
    {"Label1", "Fram1", " Field Name ", 15, 0, 1395, 330, false, -1, false},
    {"Label2", "Fram1", " Allow Zero Length ", 2715, 0, 2040, 330, false, -1, false},
    {"Rtb1", "Fram1", nullptr, 30, 375, 4785, 5895, false, -1, false},
    {"Label3", "Fram1", " [T] = TEXT   [ M] = MEMO ", 45, 6300, 1905, 270, true, -1, false},
    {"OptSing", "Fram1", "Set Individually", 3195, 6300, 1605, 270, false, 0, false},
    {"ClosBtn", kClient, "", 165, 6675, 525, 465, false, -1, true},
    {"ClosLbl", kClient, "CLOSE", 795, 6810, 525, 195, true, -1, true},
};

class MainWindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  azl::ui::VetraWindow window_{azl::NewJetEngine()};
};

TEST_F(MainWindowLayout, EveryControlAsDrawnAtFirstDisplay) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    const auto* widget = window_.findChild<QWidget*>(QLatin1String(row.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(row.container));
    EXPECT_EQ(widget->pos(), QPoint(px(row.left), px(row.top)));
    if (!row.sizeFollowsCaption) {
      EXPECT_EQ(widget->width(), px(row.width));
      // A zero design height skips the check; the height of Lbx is set by whole rows instead.
      if (row.height > 0) EXPECT_EQ(widget->height(), px(row.height));
    }
    if (row.caption != nullptr) {
      EXPECT_EQ(captionOf(widget), QString::fromLatin1(row.caption));
    }
    if (row.value >= 0) {
      EXPECT_EQ(qobject_cast<const QCheckBox*>(widget)->isChecked(), row.value == 1);
    }
    EXPECT_EQ(widget->isVisible(), row.visible);
  }
}

TEST_F(MainWindowLayout, TabOrderRunsOverTheControlsAsListed) {
  for (const char* panel : {"Fram1", "Fram3", "ALZfram", "ShoBtn"}) {
    window_.findChild<QWidget*>(QLatin1String(panel))->show();
  }
  const QStringList expected = {"Rtb1",     "Lbx",    "ZLF(1)", "ZLF(2)",  "GoBtn(1)", "CanclBtn",
                                "ALZ",      "AllBtn", "ShoBtn", "ClosBtn", "OptSing"};
  QStringList order;
  // Starting at Rtb1, the walk goes once around the focus chain and stops on coming back to it;
  // only the listed names are kept, so labels, frames and other widgets in the chain drop out and
  // the order compares directly.
  QWidget* widget = window_.findChild<QWidget*>(QStringLiteral("Rtb1"));
  do {
    if (expected.contains(widget->objectName())) order.push_back(widget->objectName());
    widget = widget->nextInFocusChain();
  } while (widget->objectName() != QStringLiteral("Rtb1"));
  EXPECT_EQ(order, expected);
}

TEST_F(MainWindowLayout, WindowCaptionClientAreaPlaceAndMenu) {
  EXPECT_EQ(window_.windowTitle(),
            QStringLiteral("Allow/Dissallow Zero length fields in Access Tables"));
  // At 96 dots per inch the client area is 493 by 492 pixels and the window sits at 111, 79.
  EXPECT_EQ(window_.centralWidget()->size(), QSize(px(7395), px(7380)));
  EXPECT_EQ(window_.pos(), QPoint(px(1665), px(1185)));
  EXPECT_NE(window_.maximumSize(), window_.minimumSize()) << "the border is sizable";

  // Exactly one top-level menu with three entries, the middle one a separator; the event-rule
  // driver triggers OpenDb by this object name.
  const QList<QAction*> menus = window_.menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("DataBase"));
  const QList<QAction*> items = menus[0]->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->objectName(), QStringLiteral("OpenDb"));
  EXPECT_EQ(items[0]->text(), QStringLiteral("OPEN "));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->objectName(), QStringLiteral("ExitPrg"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("Exit Program"));
}

TEST_F(MainWindowLayout, ListingViewIsPaleYellowCourierWithOneTabStop) {
  auto* rtb1 = window_.findChild<azl::ui::ListingEdit*>(QStringLiteral("Rtb1"));
  EXPECT_EQ(rtb1->palette().color(QPalette::Base), QColor(255, 255, 239));
  const QString family = QFontInfo(rtb1->font()).family();
  // QFontInfo names the font actually matched, which depends on the installed fonts, so either of
  // two monospaced families is accepted.
  EXPECT_TRUE(family == QStringLiteral("Courier New") || family == QStringLiteral("Liberation Mono"))
      << family.toStdString();
  EXPECT_DOUBLE_EQ(rtb1->font().pointSizeF(), 9.75);

  // The value after the tab starts 3600 twips from the text's left edge,
  // whatever the length of the name before it.
  rtb1->setPlainText(QStringLiteral("[T] A\tTrue\n[M] Longer name\tFalse\n"));
  // The caret at position 0 marks the text's left edge, so the measured distance leaves out the
  // document margin and the frame.
  const int textLeft = rtb1->caretRect(0).left();
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    const int afterTab = rtb1->toPlainText().indexOf(u'\t', rtb1->lineStart(line)) + 1;
    EXPECT_NEAR(rtb1->caretRect(afterTab).left() - textLeft, px(3600), 1.0);
  }
}

// The room a caption needs inside its control, by the control's own font and
// the style's metrics; and the room the control gives it.
struct Fit {
  QSize needed;
  QSize room;
};

// Types other than label, check box, push button and group box get an empty Fit, whose zero sizes
// pass both comparisons.
Fit captionFit(const QWidget* widget) {
  const QFontMetrics metrics = widget->fontMetrics();
  const QStyle* style = widget->style();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    // The label's room is its contents rectangle shrunk by its margin on every side; with word
    // wrap on, boundingRect breaks the text at that width, so a long caption grows in height
    // rather than width.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return {metrics.boundingRect(room, flags, label->text()).size(), room.size()};
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
    // A check box needs its indicator, the gap after it and the text's advance across, and one
    // line of height; its room is the whole box.
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    return {QSize(indicator + metrics.horizontalAdvance(box->text()), metrics.height()),
            box->size()};
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    // The frame counts on both sides; the button margin is taken from the width only.
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    return {QSize(metrics.horizontalAdvance(button->text()), metrics.height()),
            button->size() - QSize(frame + margin, frame)};
  }
  if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
    // Where the style puts the title: all of it must lie inside the frame.
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.textAlignment = frame->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    // The style must give the title at least the width of its text, or the size check below would
    // pass on a clipped title.
    EXPECT_GE(title.width(), metrics.horizontalAdvance(frame->title()));
    // QRect's right and bottom are the last pixel inside, so adding one gives the extent from the
    // frame's corner, which is then compared with the frame's whole size.
    return {QSize(title.right() + 1, title.bottom() + 1), frame->size()};
  }
  return {};
}

TEST_F(MainWindowLayout, EveryCaptionFitsItsControlAndEveryControlLiesInsideItsContainer) {
  // Every panel shown, as after a show run; the database label with a long
  // path, as after an open.
  for (const char* panel : {"Fram1", "Fram3", "ALZfram", "ShoBtn"}) {
    window_.findChild<QWidget*>(QLatin1String(panel))->show();
  }
  window_.controls().lblDBnam.SetCaption(
      "/home/someone/Documents/Databases/Customer orders and invoices 2024.mdb");
  // The short wait lets the events queued by the shows and the caption change be processed before
  // any geometry is read.
  QTest::qWait(10);
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    const auto* widget = window_.findChild<QWidget*>(QLatin1String(row.name));
    ASSERT_NE(widget, nullptr);
    const QRect inParent = widget->geometry();
    // rect() is the parent in its own coordinates, the same frame geometry() uses, so containment
    // means the control lies wholly within its container.
    EXPECT_TRUE(widget->parentWidget()->rect().contains(inParent))
        << "at " << inParent.x() << "," << inParent.y() << " size " << inParent.width() << "x"
        << inParent.height() << " in " << widget->parentWidget()->width() << "x"
        << widget->parentWidget()->height();
    // Rows without a caption, and ClosBtn with its empty one, are checked for placement only.
    if (row.caption == nullptr || row.caption[0] == '\0') continue;
    const Fit fit = captionFit(widget);
    EXPECT_LE(fit.needed.width(), fit.room.width()) << "caption width";
    EXPECT_LE(fit.needed.height(), fit.room.height()) << "caption height";
  }
  EXPECT_TRUE(window_.rect().contains(window_.centralWidget()->geometry()));
}

TEST_F(MainWindowLayout, ListShowsWholeRowsAndKeepsTheCurrentOneInSight) {
  auto* lbx = window_.findChild<QListWidget*>(QStringLiteral("Lbx"));
  for (int i = 0; i < 60; ++i) lbx->addItem(QStringLiteral("Table %1").arg(i));
  lbx->addItem(QString(80, QLatin1Char('W')));  // wider than the list
  // Every row is taken to have the first row's height; a viewport height that is a multiple of it
  // shows no partial row.
  const int row = lbx->sizeHintForRow(0);
  EXPECT_EQ(lbx->viewport()->height() % row, 0) << "rows " << row << ", room "
                                                << lbx->viewport()->height();
  lbx->setFocus();
  lbx->setCurrentRow(0);
  // Forty shifted Down presses from row 0 make row 40 current; the check below then needs that row
  // to have been brought into view.
  for (int i = 0; i < 40; ++i) QTest::keyClick(lbx, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(lbx->currentRow(), 40);
  const QRect current = lbx->visualItemRect(lbx->currentItem());
  // A top at or below zero and a bottom above the viewport's height put the whole row in view.
  EXPECT_TRUE(current.top() >= 0 && current.bottom() < lbx->viewport()->height());
  // The long name is cut, not scrolled to: no bar takes the last row's room.
  EXPECT_FALSE(lbx->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(lbx->visibleRegion().boundingRect().contains(
      lbx->viewport()->geometry()));  // the list's own view is not clipped by its panel
}

}  // namespace
