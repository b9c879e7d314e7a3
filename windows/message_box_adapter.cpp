#include "windows/message_box_adapter.h"

#include <QMessageBox>

#include "windows/program.h"

namespace azl::ui {

void showMessageBox(QWidget* parent, const QString& text, const QString& details) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // a path may hold '<' or '&'
  box.setDetailedText(details);      // no "Show Details..." button when empty
  box.exec();
}

void MessageBoxAdapter::Show(const std::string& text) { ShowWithDetails(text, {}); }

void MessageBoxAdapter::ShowWithDetails(const std::string& text, const std::string& details) {
  shower_(parent_, QString::fromStdString(text), QString::fromStdString(details));
}

}  // namespace azl::ui
