// Design-time colours and fonts on Qt.
//
// Colours in the design are &H00BBGGRR& values: blue in the high byte, red in
// the low one. Fonts are named Windows faces; where the system lacks one we
// take a free face with the same metrics, so that captions fill their
// controls as they were drawn.
#ifndef AZLEDIT_WINDOWS_LOOK_H_
#define AZLEDIT_WINDOWS_LOOK_H_

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

class QWidget;

namespace azl::ui {

// The dialog font of the platform the design was drawn on. Controls without
// a font of their own were sized for it, so the client area takes it (or its
// stand-in) rather than this system's larger default.
inline constexpr char kDialogFontFamily[] = "MS Sans Serif";
inline constexpr double kDialogFontPoints = 8.0;

// Colours of the design, named after what they are.
inline constexpr std::uint32_t kPaleYellow = 0x00EFFFFF;
inline constexpr std::uint32_t kPaleGreen = 0x00EFFFEF;
inline constexpr std::uint32_t kPaleOrange = 0x00CFEFFF;

// &H00BBGGRR& to a Qt colour.
QColor bgrColour(std::uint32_t bgr);

// The family that draws `family` here: the face itself when installed, else
// its metric-compatible stand-in (Liberation Sans for Arial and for the
// bitmap face MS Sans Serif, Liberation Mono
// for Courier New, DejaVu Sans for the bitmap face "Small Fonts", Comic Neue
// for Comic Sans MS).
QString availableFamily(const QString& family);

QFont designFont(const QString& family, double points, bool bold = false,
                 bool italic = false);

// Paints the widget's background in `colour` (labels, panels, buttons, the
// list and the listing view all take their back colour this way).
void setBackColour(QWidget* widget, const QColor& colour);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_LOOK_H_
