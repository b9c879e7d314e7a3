// Program start: the splash window, which hands over to the main window.
// Closing the main window, the last one, ends the program.
#include <QApplication>

#include "windows/qt/program.h"
#include "windows/qt/splash_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(azl::ui::kProgramTitle);
  QApplication::setApplicationVersion(azl::ui::kProgramVersion);
  auto* splash = new azl::ui::SplashWindow;
  splash->show();
  return QApplication::exec();
}
