// Design-time colours and fonts (windows/design/design.h) on Qt.
//
// Fonts are named Windows faces; where the system lacks one we take a free
// face with the same metrics, so that captions fill their controls as they
// were drawn.
#ifndef AZLEDIT_WINDOWS_QT_LOOK_H_
#define AZLEDIT_WINDOWS_QT_LOOK_H_

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

#include "windows/design/design.h"

class QWidget;

namespace azl::ui {

// &H00BBGGRR& to a Qt colour.
QColor bgrColour(std::uint32_t bgr);

// A back colour of the design on `widget`: a design colour as it is, a
// system colour as Qt's palette has it (the application workspace is what
// Qt paints the workspace of its multiple-document area with, the Dark role;
// highlight text is HighlightedText). Invalid for kNoColour.
QColor designColour(const QWidget* widget, azl::design::Colour colour);

// The family that draws `family` here: the face itself when installed, else
// its metric-compatible stand-in (azl::design::StandInFamily).
QString availableFamily(const QString& family);

QFont designFont(const QString& family, double points, bool bold = false,
                 bool italic = false);
QFont designFont(const azl::design::Font& font);

// Paints the widget's background in `colour` (labels, panels, buttons, the
// list and the listing view all take their back colour this way).
void setBackColour(QWidget* widget, const QColor& colour);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_LOOK_H_
