#include "windows/qt/pictures.h"

#include <QPainter>
#include <QPixmap>

namespace azl::ui {
namespace {

// Classic 16-colour palette entries used here.
const QColor kBlack(0, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

}  // namespace

QImage iconImage(int size) {
  // Drawn on a 32-unit grid and scaled, so both sizes share one design.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(size / 32.0, size / 32.0);
  // The table: a white sheet with a navy title row and grey rules.
  p.fillRect(2, 4, 28, 24, kBlack);
  p.fillRect(3, 5, 26, 22, kWhite);
  p.fillRect(3, 5, 26, 5, kNavy);
  for (int y = 15; y < 27; y += 5) p.fillRect(3, y, 26, 1, kGrey);
  p.fillRect(12, 10, 1, 17, kGrey);
  // The zero: a yellow ring with a black outline over the sheet.
  p.setPen(QPen(kBlack, 7));
  p.drawEllipse(QRectF(15.5, 11.5, 12, 16));
  p.setPen(QPen(kYellow, 4));
  p.drawEllipse(QRectF(15.5, 11.5, 12, 16));
  return image;
}

QIcon programIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(iconImage(16)));
  icon.addPixmap(QPixmap::fromImage(iconImage(32)));
  return icon;
}

QImage closePicture(bool pressed) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const int d = pressed ? 1 : 0;
  // The door: a frame, a panel and a knob.
  p.fillRect(8 + d, 3 + d, 16, 26, kBlack);
  p.fillRect(9 + d, 4 + d, 14, 24, pressed ? kGrey : kSilver);
  p.fillRect(19 + d, 16 + d, 2, 2, kBlack);
  // The cross.
  const QColor cross = pressed ? kMaroon : kRed;
  p.setPen(QPen(cross, 3, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(11 + d, 8 + d, 21 + d, 18 + d);
  p.drawLine(21 + d, 8 + d, 11 + d, 18 + d);
  return image;
}

}  // namespace azl::ui
