#include "windows/qt/window_host.h"

#include <QCoreApplication>
#include <QWidget>

namespace azl::ui {

void WindowHostAdapter::DoEvents() { QCoreApplication::processEvents(); }

void WindowHostAdapter::Unload() { window_->close(); }

}  // namespace azl::ui
