// The program's names as the user sees them, in one place.
#ifndef AZLEDIT_WINDOWS_QT_PROGRAM_H_
#define AZLEDIT_WINDOWS_QT_PROGRAM_H_

#include <QString>

#include "windows/design/design.h"

namespace azl::ui {

// The caption of both windows.
inline const QString kWindowCaption = QString::fromUtf8(azl::design::kWindowCaption);

// The program's title: it captions the message boxes.
inline const QString kProgramTitle = QString::fromUtf8(azl::design::kProgramTitle);

// Set by the build from the project version.
inline const QString kProgramVersion = QStringLiteral(AZLEDIT_VERSION);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_PROGRAM_H_
