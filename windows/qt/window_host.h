// What the main window's platform does for the logic: let pending events
// run, and close the window.
#ifndef AZLEDIT_WINDOWS_QT_WINDOW_HOST_H_
#define AZLEDIT_WINDOWS_QT_WINDOW_HOST_H_

#include "editor/controls.h"

class QWidget;

namespace azl::ui {

class WindowHostAdapter final : public azl::WindowHost {
 public:
  // REQUIRES: window outlives this object.
  explicit WindowHostAdapter(QWidget* window) : window_(window) {}

  void DoEvents() override;
  // Closes the window; a window that deletes itself on close goes once the
  // running handler has returned to the event loop.
  void Unload() override;

 private:
  QWidget* window_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_WINDOW_HOST_H_
