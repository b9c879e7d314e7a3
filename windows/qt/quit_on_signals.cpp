#include "windows/qt/quit_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QSocketNotifier>

namespace azl::ui {
namespace {

// The handler may only do what is safe in a signal handler: it passes the
// signal's number through a pipe, which the event loop watches.
int g_signal_pipe[2] = {-1, -1};

extern "C" void PassSignalOn(int signal_number) {
  const unsigned char number = static_cast<unsigned char>(signal_number);
  const int saved = errno;
  (void)::write(g_signal_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void QuitOnSignals(QObject* parent) {
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // left as they were
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    unsigned char number = 0;
    if (::read(g_signal_pipe[0], &number, 1) != 1) return;
    // The windows close as when the user closes them (the main window
    // deletes itself, closing the database), then the loop ends.
    QApplication::closeAllWindows();
    QCoreApplication::exit(128 + number);
  });
  struct sigaction pass {};
  pass.sa_handler = PassSignalOn;
  sigemptyset(&pass.sa_mask);
  pass.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &pass, nullptr);
}

}  // namespace azl::ui
