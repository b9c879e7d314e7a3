// The program's names as the user sees them, in one place.
#ifndef AZLEDIT_WINDOWS_PROGRAM_H_
#define AZLEDIT_WINDOWS_PROGRAM_H_

#include <QString>

namespace azl::ui {

// The caption of both windows.
inline const QString kWindowCaption =
    QStringLiteral("Allow/Dissallow Zero length fields in Access Tables");

// The program's title: it captions the message boxes.
inline const QString kProgramTitle = QStringLiteral("azledit");

// Set by the build from the project version.
inline const QString kProgramVersion = QStringLiteral(AZLEDIT_VERSION);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_PROGRAM_H_
