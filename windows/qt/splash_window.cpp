#include "windows/qt/splash_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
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

// A label of the splash, hidden until activation shows it.
QLabel* makeSplashLabel(QWidget* parent, const d::ControlDesign& design) {
  auto* label = new QLabel(QString::fromUtf8(design.caption), parent);
  label->setObjectName(QLatin1String(design.name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(twipsRect(design.place));
  label->setFont(designFont(*design.font));
  setBackColour(label, designColour(label, design.back));
  label->setAlignment(((design.settings & d::kRightAligned) != 0 ? Qt::AlignRight : Qt::AlignHCenter) |
                      Qt::AlignTop);
  label->hide();
  return label;
}

}  // namespace

SplashWindow::SplashWindow(QStringList files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      files_(std::move(files)) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(kWindowCaption);
  setWindowIcon(programIcon());
  setFixedSize(twipsToPixels(d::kSplashClientWidth), twipsToPixels(d::kSplashClientHeight));
  // Unloading the splash ends it: closed early, its timer goes with it.
  setAttribute(Qt::WA_DeleteOnClose);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(d::kTimer1IntervalMs);
  connect(&timer1_, &QTimer::timeout, this, &SplashWindow::Timer1_Timer);

  makeSplashLabel(this, d::kSplashLabel3);
  label4_ = makeSplashLabel(this, d::kSplashLabel4);
  l2_ = makeSplashLabel(this, d::kSplashL2);
  l2_->setText(QString::fromStdString(d::CreditLine(AZLEDIT_VERSION)));
  placeCredit();

  Form_Load();
}

void SplashWindow::Form_Load() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();  // frame and caption included
  const d::ScreenPlace place =
      d::CentredOnScreen(area.width(), area.height(), outer.width(), outer.height(), logicalDpi());
  move(area.topLeft() + QPoint(twipsToPixels(place.left), twipsToPixels(place.top)));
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
  schedule_.Start();
  timer1_.start();
}

void SplashWindow::Timer1_Timer() {
  switch (schedule_.Tick()) {
    case d::SplashSchedule::Step::kGrowCredit: {
      QFont font = l2_->font();
      font.setPointSizeF(schedule_.creditPoints());
      l2_->setFont(font);
      placeCredit();
      break;
    }
    case d::SplashSchedule::Step::kShowMain:
      timer1_.stop();
      ShowMain();
      break;
    case d::SplashSchedule::Step::kNothing:
      break;
  }
}

void SplashWindow::ShowMain() {
  QPointer<VetraWindow> main = new VetraWindow(azl::NewJetEngine());
  main->setAttribute(Qt::WA_DeleteOnClose);
  main->show();
  const QStringList files = files_;  // the splash is gone once closed
  close();
  QCoreApplication::processEvents();
  // The files the program was given open in the window now shown, as if
  // chosen in its dialog.
  if (main != nullptr && !files.isEmpty()) main->giveFiles(files);
}

void SplashWindow::placeCredit() {
  const QSize fit = l2_->sizeHint();
  const int right = twipsToPixels(schedule_.creditRight());
  l2_->setGeometry(right - fit.width(), twipsToPixels(schedule_.creditTop()), fit.width(),
                   fit.height());
}

void SplashWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (gradient_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, gradient_);
}

}  // namespace azl::ui
