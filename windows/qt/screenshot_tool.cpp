// Makes the README's pictures:
//
//   azledit_screenshots OUTDIR SUFFIX DATABASE [LONG_DATABASE NOT_A_DATABASE]
//
// Writes, each name ending in SUFFIX (empty, or "-2x" for a run at a scale
// factor of 2):
//   splash.png              the splash with its credit line grown;
//   main-window.png         DATABASE opened through the file dialog, every
//                           table selected and "SHOW FIELDS" pressed;
//   long-listing.png        the same for LONG_DATABASE: the list shows its last
//                           table, the run's current one, and the listing is
//                           scrolled down by the keyboard;
//   message-box.png         the window and its message box with the details
//                           shown, after choosing NOT_A_DATABASE.
// It drives the real windows through their handlers; the file dialog is
// scripted. The message box is grabbed from the screen, with the window
// under it, so it needs a real (X) display.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "dbengine/engine.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/message_box_adapter.h"
#include "windows/qt/splash_window.h"
#include "windows/qt/vetra_window.h"

namespace {

bool save(const QPixmap& picture, const QString& path) {
  if (picture.save(path)) return true;
  std::fprintf(stderr, "azledit_screenshots: cannot write %s\n", qPrintable(path));
  return false;
}

bool save(QWidget* widget, const QString& path) {
  QTest::qWait(200);  // let the window paint
  return save(widget->grab(), path);
}

void openAndShowAll(azl::ui::VetraWindow& window, const QString& database) {
  window.fileDialog().setChooser(
      [database](QWidget*, const azl::ui::FileChoice&) { return std::optional(database); });
  window.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
  auto* all = window.findChild<QPushButton*>(QStringLiteral("AllBtn"));
  auto* show = window.findChild<QPushButton*>(QStringLiteral("ShoBtn"));
  all->click();
  if (show->isHidden()) all->click();  // "ALL" toggles: it had selected every table before
  show->click();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr,
                 "usage: azledit_screenshots OUTDIR SUFFIX DATABASE [LONG_DATABASE "
                 "NOT_A_DATABASE]\n");
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  const QString suffix = QString::fromLocal8Bit(argv[2]);
  auto out = [&](const char* name) {
    return outDir + u'/' + QLatin1String(name) + suffix + QStringLiteral(".png");
  };

  auto* splash = new azl::ui::SplashWindow;
  splash->show();
  (void)QTest::qWaitForWindowExposed(splash);
  splash->Form_activate();  // no-op if the window manager activated it already
  for (int tick = 0; tick < 7; ++tick) splash->Timer1_Timer();  // credit line fully grown
  if (!save(splash, out("splash"))) return 1;
  splash->close();

  azl::ui::VetraWindow window(azl::NewJetEngine());
  window.messageBox().setShower([](QWidget*, const QString& text, const QString&) {
    std::fprintf(stderr, "azledit_screenshots: the window says: %s\n", qPrintable(text));
  });
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  openAndShowAll(window, QString::fromLocal8Bit(argv[3]));
  if (!save(&window, out("main-window"))) return 1;
  if (argc == 4) return 0;

  // A long listing, scrolled a few pages down with a line selected.
  openAndShowAll(window, QString::fromLocal8Bit(argv[4]));
  auto* listing = window.findChild<azl::ui::ListingEdit*>(QStringLiteral("Rtb1"));
  listing->setFocus();
  for (int page = 0; page < 40; ++page) QTest::keyClick(listing, Qt::Key_PageDown);
  QTest::keyClick(listing, Qt::Key_Home);
  QTest::keyClick(listing, Qt::Key_Down, Qt::ShiftModifier);
  if (!save(&window, out("long-listing"))) return 1;

  // A message box over the window, its details shown.
  bool saved = false;
  window.messageBox().setShower([&](QWidget* parent, const QString& text, const QString& details) {
    auto box = azl::ui::makeMessageBox(parent, text, details);
    box->show();
    (void)QTest::qWaitForWindowExposed(box.get());
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();  // details
    }
    QTest::qWait(300);
    const QRect area = window.frameGeometry().united(box->frameGeometry());
    QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                   area.width(), area.height());
    // Xvfb runs no window manager, so the box has no frame of its own: draw
    // its outline, where a frame would be.
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.drawRect(box->frameGeometry().translated(-area.topLeft()).adjusted(0, 0, -1, -1));
    painter.end();
    saved = save(picture, out("message-box"));
    box->close();
  });
  window.fileDialog().setChooser([&](QWidget*, const azl::ui::FileChoice&) {
    return std::optional(QString::fromLocal8Bit(argv[5]));
  });
  window.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
  return saved ? 0 : 1;
}
