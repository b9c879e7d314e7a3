// The splash window: its frame, and the hand-over to the main window on the
// thirteenth tick of its timer (its gradient's rows: windows/design).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "windows/qt/splash_window.h"

namespace {

// Only a visible top-level widget named "Vetra" counts, so the result stays null until the
// hand-over shows the main window.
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
  // Construction does not start the timer; the later test sees it running only after
  // Form_activate.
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
  // Closing queues the splash's deletion, and flushing DeferredDelete runs it now, so the QPointer
  // can be checked.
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
  // Twips are 1440 per inch: at 96 dpi, one pixel is 15 twips.
  const double twipsPerPixel = 1440.0 / splash->screen()->logicalDotsPerInchY();
  // In twips: (screen - window) rounded, then halved by integer division.
  auto offset = [&](int screenPixels, int windowPixels) {
    // Screen 1920 and window 400 at 15 twips per pixel give 22800 twips, halved to 11400, which is
    // 760 pixels. Integer halving drops an odd twip.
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
    // Tick 1 gives 8 points and tick 7 gives 14, which then holds through tick 12.
    EXPECT_DOUBLE_EQ(l2->font().pointSizeF(), std::min(7 + tick, 14));
    // No hand-over in the first twelve ticks of 400 ms.
    EXPECT_EQ(FindMainWindow(), nullptr);
  }
  // Seven moves of 8 twips down and left: 56 twips, about 4 pixels.
  EXPECT_GT(l2->geometry().bottom(), start.y());
  EXPECT_LT(l2->geometry().right(), start.x());
  EXPECT_FALSE(label3->isVisible());

  // The thirteenth tick must show the main window.
  splash->Timer1_Timer();
  QWidget* main = FindMainWindow();
  ASSERT_NE(main, nullptr);
  // The splash may already be deleted or only hidden; the QPointer covers both.
  EXPECT_TRUE(splash.isNull() || !splash->isVisible());
  if (!splash.isNull()) {
    EXPECT_FALSE(splash->timer1().isActive());
  }
  main->close();  // deletes itself
  // Flushes the main window's deferred deletion so it does not outlive this test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
