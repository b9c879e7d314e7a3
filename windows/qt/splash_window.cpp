#include "windows/qt/splash_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "dbengine/engine.h"
#include "windows/qt/look.h"
#include "windows/qt/pictures.h"
#include "windows/qt/program.h"
#include "windows/qt/splash_gradient.h"
#include "windows/qt/twips.h"
#include "windows/qt/vetra_window.h"

namespace azl::ui {
namespace {

namespace d = azl::design;

QLabel* makeSplashLabel(QWidget* parent, const d::Control& control, const d::Font& font) {
  auto* label = new QLabel(QString::fromUtf8(control.caption), parent);
  label->setObjectName(QLatin1String(control.name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(twipsRect(control.place));
  label->setFont(designFont(font));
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
  setFixedSize(twipsToPixels(d::kSplashClientWidth), twipsToPixels(d::kSplashClientHeight));
  // Unloading the splash ends it: closed early, its timer goes with it.
  setAttribute(Qt::WA_DeleteOnClose);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(d::kTimer1IntervalMs);
  connect(&timer1_, &QTimer::timeout, this, &SplashWindow::Timer1_Timer);

  label3_ = makeSplashLabel(this, d::kSplashLabel3, d::kSplashTitleFont);
  label3_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label4_ = makeSplashLabel(this, d::kSplashLabel4, d::kSplashTitleFont);
  label4_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l2_ = makeSplashLabel(this, d::kSplashL2, d::kSplashCreditFont);
  l2_->setText(QStringLiteral("azledit ") + kProgramVersion);
  l2_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  l2Right_ = d::kSplashL2.place.left + d::kSplashL2.place.width;
  l2Top_ = d::kSplashL2.place.top;
  placeCredit();

  Form_Load();
}

void SplashWindow::Form_Load() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const double twipsPerPixel = kTwipsPerInch / logicalDpi();
  const QSize outer = frameGeometry().size();  // frame and caption included
  const int left = d::CentredTwips(screen->geometry().width() * twipsPerPixel,
                                outer.width() * twipsPerPixel);
  const int top = d::CentredTwips(screen->geometry().height() * twipsPerPixel,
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
    l2Top_ += d::kCreditDriftTwips;
    l2Right_ -= d::kCreditDriftTwips;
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
