// The splash window's gradient (windows/design/splash_gradient.h) as a Qt
// image.
#ifndef AZLEDIT_WINDOWS_QT_SPLASH_GRADIENT_H_
#define AZLEDIT_WINDOWS_QT_SPLASH_GRADIENT_H_

#include <QImage>

namespace azl::ui {

// The gradient drawn as lines one pixel high across `width` pixels, on an
// image as high as the client area (the row past it is not drawn).
QImage splashGradientImage(int width, double clientHeight);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_SPLASH_GRADIENT_H_
