// Names of the Win32 window's controls for accessibility tools.
//
// The system names a button, a check box, a label or a panel by its window
// text, and a list box or an edit control by the label before it in the
// tab order, which this window does not keep (its labels lie behind the
// windowed controls). A control without a caption therefore carries what
// it is for as its window text (a list box, a panel and a picture button
// do not show it), and the list box and the listing, whose window text is
// no name, get the name as an annotation the system's accessibility layer
// (oleacc) reads first, where the program's thread has COM.
#ifndef AZLEDIT_WINDOWS_WIN32_ACCESSIBLE_NAME_H_
#define AZLEDIT_WINDOWS_WIN32_ACCESSIBLE_NAME_H_

#include "windows/win32/win.h"

#include <string>

namespace azl::win32 {

// Annotates `control` with `name`; nothing where COM or the annotation
// service is missing. A control so named must be cleared before it is
// destroyed.
void AnnotateName(HWND control, const std::wstring& name);
void ClearNameAnnotation(HWND control);

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_ACCESSIBLE_NAME_H_
