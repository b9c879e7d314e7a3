// The close button's two pictures, drawn in code with the classic 16
// colours: a door with a red cross; pressed, the picture sinks by a pixel and
// darkens. (The program's icon is a resource: azledit.ico.)
#ifndef AZLEDIT_WINDOWS_WIN32_PICTURES_H_
#define AZLEDIT_WINDOWS_WIN32_PICTURES_H_

#include "windows/win32/win.h"

namespace azl::win32 {

// A kClosePictureSize square bitmap on the button face colour; the caller
// owns it (DeleteObject).
HBITMAP MakeClosePicture(bool pressed);

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_PICTURES_H_
