#include "windows/qt/message_box_adapter.h"

#include <QMessageBox>

#include "windows/qt/program.h"

namespace azl::ui {

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& details) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);  // a path may hold '<' or '&'
  box->setDetailedText(details);      // no "Show Details..." button when empty
  return box;
}

void showMessageBox(QWidget* parent, const QString& text, const QString& details) {
  makeMessageBox(parent, text, details)->exec();
}

void MessageBoxAdapter::Show(const std::string& text) { ShowWithDetails(text, {}); }

void MessageBoxAdapter::ShowWithDetails(const std::string& text, const std::string& details) {
  shower_(parent_, QString::fromStdString(text), QString::fromStdString(details));
}

}  // namespace azl::ui
