#include "windows/qt/look.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace azl::ui {

// The low byte is red and the third byte is blue, and the top byte is ignored: 0x00336699 gives
// red 0x99, green 0x66, blue 0x33.
QColor bgrColour(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QColor designColour(const QWidget* widget, azl::design::Colour colour) {
  if (colour == azl::design::kNoColour) return QColor();
  if (!azl::design::IsSystemColour(colour)) return bgrColour(colour);
  // Only two system colours are mapped; any other gives an invalid QColor, the same result as
  // kNoColour.
  switch (azl::design::SystemColourIndex(colour)) {
    case azl::design::SystemColourIndex(azl::design::kAppWorkspace):
      return widget->palette().color(QPalette::Dark);
    case azl::design::SystemColourIndex(azl::design::kHighlightText):
      return widget->palette().color(QPalette::HighlightedText);
    default:
      return QColor();
  }
}

QString availableFamily(const QString& family) {
  if (QFontDatabase::hasFamily(family)) return family;
  const char* standIn = azl::design::StandInFamily(family.toStdString());
  if (standIn != nullptr && QFontDatabase::hasFamily(QLatin1String(standIn))) {
    return QString::fromLatin1(standIn);
  }
  return family;  // Qt's own matching picks the nearest face
}

QFont designFont(const QString& family, double points, bool bold, bool italic) {
  QFont font(availableFamily(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont designFont(const azl::design::Font& font) {
  return designFont(QString::fromLatin1(font.family), font.points, font.bold, font.italic);
}

void setBackColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Button, colour);
  widget->setPalette(palette);
  // Without auto-fill, Qt does not paint the Window role behind the widget, so the colour would
  // not show. Base and Button cover text views and buttons.
  widget->setAutoFillBackground(true);
}

}  // namespace azl::ui
