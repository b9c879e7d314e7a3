// The splash window: its gradient row by row, and the hand-over to the main
// window on the thirteenth tick of its timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "windows/splash_gradient.h"
#include "windows/splash_window.h"

namespace {

struct GradientCase {
  double height;  // client height in pixels
  int row;
  int green, blue;  // red is always 96
};

// Worked out by hand: step = (rounded height div 256) + 1, blue = 256 -
// (row div step), green = height - row rounded half to even, both capped at
// 255.
const GradientCase kGradient[] = {
    {248, 0, 248, 255},    // under 256 rows: step 1, blue 256 capped
    {248, 1, 247, 255},
    {248, 100, 148, 156},
    {248, 247, 1, 9},      // the last visible row
    {248, 248, 0, 8},      // the row past it, still computed
    {256, 1, 255, 255},    // step 2: blue stays 255 for rows 0 to 3
    {256, 2, 254, 255},
    {256, 4, 252, 254},
    {600, 0, 255, 255},    // step 3, green capped
    {600, 299, 255, 157},
    {600, 400, 200, 123},
    {600, 600, 0, 56},
    {300.5, 100, 200, 206},  // 200.5 rounds down to the even 200
    {300.5, 101, 200, 206},  // 199.5 rounds up to the even 200
    {300.5, 102, 198, 205},
};

TEST(SplashGradient, RowColoursFollowTheSixteenBitRules) {
  for (const GradientCase& c : kGradient) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " row " << c.row);
    const std::vector<QRgb> rows = azl::ui::splashGradientRows(c.height);
    ASSERT_LT(static_cast<std::size_t>(c.row), rows.size());
    EXPECT_EQ(QColor(rows[static_cast<std::size_t>(c.row)]), QColor(96, c.green, c.blue));
  }
}

TEST(SplashGradient, RowsRunFromZeroToTheRoundedHeight) {
  EXPECT_EQ(azl::ui::splashGradientRows(248).size(), 249u);
  EXPECT_EQ(azl::ui::splashGradientRows(300.5).size(), 301u);  // 300.5 rounds to 300
  EXPECT_EQ(azl::ui::splashGradientRows(301.5).size(), 303u);  // 301.5 rounds to 302
}

QWidget* FindMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("Vetra") && widget->isVisible()) return widget;
  }
  return nullptr;
}

TEST(SplashWindow, HasNoCloseButtonAndWaitsForActivation) {
  QPointer<azl::ui::SplashWindow> splash = new azl::ui::SplashWindow;
  const Qt::WindowFlags flags = splash->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(splash->timer1().isActive());
  EXPECT_EQ(splash->timer1().interval(), 400);
  EXPECT_TRUE(splash->findChild<QLabel*>(QStringLiteral("L2"))->isHidden());
  delete splash;
}

TEST(SplashWindow, ClosedEarlyItGoesWithItsTimerAndNeverHandsOver) {
  QPointer<azl::ui::SplashWindow> splash = new azl::ui::SplashWindow;
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  splash->Form_activate();
  splash->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Deleted, and its timer with it: no tick can hand over any more.
  EXPECT_TRUE(splash.isNull());
}

TEST(SplashWindow, CentresItsOuterSizeOnTheScreen) {
  QPointer<azl::ui::SplashWindow> splash = new azl::ui::SplashWindow;
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  const QRect screen = splash->screen()->geometry();
  const QSize outer = splash->frameGeometry().size();
  const double twipsPerPixel = 1440.0 / splash->screen()->logicalDotsPerInchY();
  // In twips: (screen - window) rounded, then halved by integer division.
  auto offset = [&](int screenPixels, int windowPixels) {
    const int twips = static_cast<int>(std::nearbyint((screenPixels - windowPixels) * twipsPerPixel)) / 2;
    return static_cast<int>(std::lround(twips / twipsPerPixel));
  };
  EXPECT_EQ(splash->frameGeometry().topLeft(),
            screen.topLeft() + QPoint(offset(screen.width(), outer.width()),
                                      offset(screen.height(), outer.height())));
  delete splash;
}

TEST(SplashWindow, CreditGrowsForSevenTicksAndTheThirteenthHandsOver) {
  QPointer<azl::ui::SplashWindow> splash = new azl::ui::SplashWindow;
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
  splash->Form_activate();  // does nothing if the platform activated it already
  auto* l2 = splash->findChild<QLabel*>(QStringLiteral("L2"));
  const auto* label3 = splash->findChild<QLabel*>(QStringLiteral("Label3"));
  const auto* label4 = splash->findChild<QLabel*>(QStringLiteral("Label4"));
  EXPECT_TRUE(l2->isVisible());
  EXPECT_TRUE(label4->isVisible());
  EXPECT_TRUE(splash->timer1().isActive());
  const QPoint start = l2->geometry().bottomRight();

  for (int tick = 1; tick <= 12; ++tick) {
    SCOPED_TRACE(tick);
    splash->Timer1_Timer();
    EXPECT_DOUBLE_EQ(l2->font().pointSizeF(), std::min(7 + tick, 14));
    EXPECT_EQ(FindMainWindow(), nullptr);
  }
  // Seven moves of 8 twips down and left: 56 twips, about 4 pixels.
  EXPECT_GT(l2->geometry().bottom(), start.y());
  EXPECT_LT(l2->geometry().right(), start.x());
  EXPECT_FALSE(label3->isVisible());

  splash->Timer1_Timer();
  QWidget* main = FindMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(splash.isNull() || !splash->isVisible());
  if (!splash.isNull()) {
    EXPECT_FALSE(splash->timer1().isActive());
  }
  main->close();  // deletes itself
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
