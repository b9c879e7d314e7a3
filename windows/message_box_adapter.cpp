#include "windows/message_box_adapter.h"

#include <QMessageBox>

#include "windows/program.h"

namespace azl::ui {

void showMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // a path may hold '<' or '&'
  box.exec();
}

void MessageBoxAdapter::Show(const std::string& text) {
  shower_(parent_, QString::fromStdString(text));
}

}  // namespace azl::ui
