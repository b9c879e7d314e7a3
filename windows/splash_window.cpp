#include "windows/splash_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "dbengine/engine.h"
#include "windows/look.h"
#include "windows/pictures.h"
#include "windows/program.h"
#include "windows/splash_gradient.h"
#include "windows/twips.h"
#include "windows/vetra_window.h"

namespace azl::ui {
namespace {

constexpr int kClientWidth = 6435;   // twips
constexpr int kClientHeight = 3720;  // twips
constexpr int kTickMs = 400;

// The offset that centres `window` on `screen`, both in twips: the difference
// rounded half to even, then halved by integer division.
int centredTwips(double screen, double window) {
  return static_cast<int>(std::nearbyint(screen - window)) / 2;
}

QLabel* makeSplashLabel(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height, double points) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(twipsRect(left, top, width, height));
  label->setFont(designFont(QStringLiteral("Comic Sans MS"), points, false, /*italic=*/true));
  // The system's highlight-text colour.
  setBackColour(label, label->palette().color(QPalette::HighlightedText));
  label->hide();
  return label;
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(kWindowCaption);
  setWindowIcon(programIcon());
  setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
  // Unloading the splash ends it: closed early, its timer goes with it.
  setAttribute(Qt::WA_DeleteOnClose);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(kTickMs);
  connect(&timer1_, &QTimer::timeout, this, &SplashWindow::Timer1_Timer);

  label3_ = makeSplashLabel(this, "Label3", QStringLiteral("Text & Memofields "), 1305, 1515,
                            3765, 570, 20.25);
  label3_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label4_ = makeSplashLabel(this, "Label4", QStringLiteral("Blanket update. Zero lengths "), 390,
                            720, 5625, 570, 20.25);
  label4_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l2_ = makeSplashLabel(this, "L2", QStringLiteral("azledit ") + kProgramVersion, 2730, 2520,
                        3585, 225, 8.25);
  l2_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  l2Right_ = 2730 + 3585;
  l2Top_ = 2520;
  placeCredit();

  Form_Load();
}

void SplashWindow::Form_Load() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const double twipsPerPixel = kTwipsPerInch / logicalDpi();
  const QSize outer = frameGeometry().size();  // frame and caption included
  const int left = centredTwips(screen->geometry().width() * twipsPerPixel,
                                outer.width() * twipsPerPixel);
  const int top = centredTwips(screen->geometry().height() * twipsPerPixel,
                               outer.height() * twipsPerPixel);
  move(screen->geometry().topLeft() + QPoint(twipsToPixels(left), twipsToPixels(top)));
}

bool SplashWindow::event(QEvent* event) {
  // Only the first activation counts: coming back from another program
  // draws nothing again.
  if (event->type() == QEvent::WindowActivate && !activated_) Form_activate();
  return QWidget::event(event);
}

void SplashWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Only now does the window manager's frame have a size: centre again on
  // the outer size, and ask to become the active window, which starts the
  // show.
  Form_Load();
  activateWindow();
}

void SplashWindow::Form_activate() {
  if (activated_) return;
  activated_ = true;
  // The gradient is computed once, here; painting only copies it.
  gradient_ = splashGradientImage(width(), height());
  update();
  l2_->show();
  label4_->show();
  Cnt = 7;
  timer1_.start();
}

void SplashWindow::Timer1_Timer() {
  ++Cnt;
  if (Cnt < 15) {
    QFont font = l2_->font();
    font.setPointSizeF(Cnt);
    l2_->setFont(font);
    l2Top_ += 8;
    l2Right_ -= 8;
    placeCredit();
  } else if (Cnt == 20) {
    timer1_.stop();
    ShowMain();
  }
}

void SplashWindow::ShowMain() {
  auto* main = new VetraWindow(azl::NewJetEngine());
  main->setAttribute(Qt::WA_DeleteOnClose);
  main->show();
  close();
  QCoreApplication::processEvents();
}

void SplashWindow::placeCredit() {
  const QSize fit = l2_->sizeHint();
  const int right = twipsToPixels(l2Right_);
  l2_->setGeometry(right - fit.width(), twipsToPixels(l2Top_), fit.width(), fit.height());
}

void SplashWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (gradient_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, gradient_);
}

}  // namespace azl::ui
