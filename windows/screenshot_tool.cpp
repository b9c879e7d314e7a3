// Makes the README's pictures: azledit_screenshots OUTDIR [DATABASE].
//
// Writes OUTDIR/splash.png (the splash with its credit line grown) and
// OUTDIR/main-window.png (the main window; with a DATABASE, opened through
// the file dialog, every table selected and "SHOW FIELDS" pressed). It drives
// the real windows through their handlers; the file dialog is scripted.
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "dbengine/engine.h"
#include "windows/splash_window.h"
#include "windows/vetra_window.h"

namespace {

bool save(QWidget* widget, const QString& path) {
  QTest::qWait(200);  // let the window paint
  if (widget->grab().save(path)) return true;
  std::fprintf(stderr, "azledit_screenshots: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: azledit_screenshots OUTDIR [DATABASE]\n");
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);

  auto* splash = new azl::ui::SplashWindow;
  splash->show();
  (void)QTest::qWaitForWindowExposed(splash);
  splash->Form_activate();  // no-op if the window manager activated it already
  for (int tick = 0; tick < 7; ++tick) splash->Timer1_Timer();  // credit line fully grown
  if (!save(splash, outDir + QStringLiteral("/splash.png"))) return 1;
  splash->close();

  azl::ui::VetraWindow window(azl::NewJetEngine());
  window.messageBox().setShower([](QWidget*, const QString& text, const QString&) {
    std::fprintf(stderr, "azledit_screenshots: the window says: %s\n", qPrintable(text));
  });
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  if (argc == 3) {
    const QString database = QString::fromLocal8Bit(argv[2]);
    window.fileDialog().setChooser(
        [database](QWidget*, const azl::ui::FileChoice&) { return std::optional(database); });
    window.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
    window.findChild<QPushButton*>(QStringLiteral("AllBtn"))->click();
    window.findChild<QPushButton*>(QStringLiteral("ShoBtn"))->click();
  }
  return save(&window, outDir + QStringLiteral("/main-window.png")) ? 0 : 1;
}
