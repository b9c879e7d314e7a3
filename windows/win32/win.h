// The Windows API for the front-end's files, included here alone: windows.h
// defines MessageBox as a macro, which would rename the editor's
// azl::MessageBox interface in every file that sees it. The front-end calls
// MessageBoxW by its own name.
#ifndef AZLEDIT_WINDOWS_WIN32_WIN_H_
#define AZLEDIT_WINDOWS_WIN32_WIN_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef MessageBox

#endif  // AZLEDIT_WINDOWS_WIN32_WIN_H_
