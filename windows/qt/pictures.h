// The program's pictures, drawn in code so that they need no image files at
// run time: the icon (a table grid with a bold "0", the zero length) and the
// two pictures of the close button. They keep to the 16 colours of the
// classic palette and draw without anti-aliasing, as 16-colour icons look.
#ifndef AZLEDIT_WINDOWS_QT_PICTURES_H_
#define AZLEDIT_WINDOWS_QT_PICTURES_H_

#include <QIcon>
#include <QImage>

namespace azl::ui {

// size is 16 or 32 (any size draws, scaled).
QImage iconImage(int size);
// Both sizes, for a window's icon.
QIcon programIcon();

// 32 x 32: a door with a red cross; pressed, the picture sinks by a pixel
// and darkens.
QImage closePicture(bool pressed);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_PICTURES_H_
