// SIGINT, SIGTERM and SIGHUP end the program the way closing its window
// does, between events: a write under way (which runs within one event's
// handler) finishes first, the database is closed and its lock file
// released, and the program exits with 128 + the signal's number.
#ifndef AZLEDIT_WINDOWS_QT_QUIT_ON_SIGNALS_H_
#define AZLEDIT_WINDOWS_QT_QUIT_ON_SIGNALS_H_

class QObject;

namespace azl::ui {

// Installs the handlers; `parent` owns what watches for them.
// REQUIRES: a QApplication exists.
void QuitOnSignals(QObject* parent);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_QUIT_ON_SIGNALS_H_
