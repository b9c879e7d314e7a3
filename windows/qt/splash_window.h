// The splash window frmSplash: the program's first window. It centres itself
// on the screen, paints its gradient when it first becomes the active window,
// lets the credit line grow for seven ticks of its timer, and on the
// thirteenth tick (about 5.2 s after activation) shows the main window and
// closes itself. It has no close button and handles no close request: closed
// early, it never shows the main window and the program ends.
#ifndef AZLEDIT_WINDOWS_QT_SPLASH_WINDOW_H_
#define AZLEDIT_WINDOWS_QT_SPLASH_WINDOW_H_

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "windows/design/splash_design.h"

class QLabel;

namespace azl::ui {

// Deletes itself when closed: create it with new.
class SplashWindow final : public QWidget {
  Q_OBJECT

 public:
  // files: what the program was given to open, opened once the main window
  // shows (see VetraWindow::giveFiles).
  explicit SplashWindow(QStringList files = {}, QWidget* parent = nullptr);

  // Handlers, public so that a test can drive the timer without waiting.
  void Form_activate();
  void Timer1_Timer();

  const QTimer& timer1() const { return timer1_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Load();
  void ShowMain();
  // Fits L2 to its text; being right-aligned, it keeps its right edge.
  void placeCredit();

  QLabel* label4_ = nullptr;
  QLabel* l2_ = nullptr;
  QTimer timer1_;
  azl::design::SplashSchedule schedule_;
  bool activated_ = false;
  bool shownOnce_ = false;
  QImage gradient_;
  QStringList files_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_SPLASH_WINDOW_H_
