// Program start: the splash window, which hands over to the main window and
// opens there the file the program was given, if any (azledit FILE).
// Closing the main window, the last one, ends the program.
#include <QApplication>

#include <csignal>

#include "windows/qt/program.h"
#include "windows/qt/quit_on_signals.h"
#include "windows/qt/splash_window.h"

int main(int argc, char* argv[]) {
  // A file-size limit met part-way through a write is an error the window
  // reports, with the file left whole, rather than the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(azl::ui::kProgramTitle);
  QApplication::setApplicationVersion(azl::ui::kProgramVersion);
  // Asked to stop, the program never dies in the middle of a write.
  azl::ui::QuitOnSignals(&app);
  auto* splash = new azl::ui::SplashWindow(QApplication::arguments().mid(1));
  splash->show();
  return QApplication::exec();
}
