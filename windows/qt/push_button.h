// A push button that Enter presses as well as Space, wherever it stands.
// (Qt's own presses on Enter only in a dialog, where Enter belongs to the
// default button; this window has none, so Enter presses the button that
// has the focus, as it does on the system's own buttons.)
#ifndef AZLEDIT_WINDOWS_QT_PUSH_BUTTON_H_
#define AZLEDIT_WINDOWS_QT_PUSH_BUTTON_H_

#include <QPushButton>

namespace azl::ui {

class PushButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_PUSH_BUTTON_H_
