#include "windows/qt/push_button.h"

#include <QKeyEvent>

namespace azl::ui {

void PushButton::keyPressEvent(QKeyEvent* event) {
  // Return, or Enter on the keypad (which comes with the keypad's mark).
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace azl::ui
