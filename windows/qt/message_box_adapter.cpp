/*
 * Builds the program's message boxes and sends the adapter's Show, ShowWithDetails and AskYesNo
 * through its replaceable shower_ and asker_ functions, always with parent_. makeMessageBox
 * returns the box unshown, so a caller can show it its own way, while showMessageBox runs it
 * modally and deletes it when exec returns.
 */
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

bool askYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setTextFormat(Qt::PlainText);
  // Default and Escape are both No, so Enter without a choice, Escape or closing the box all
  // answer false.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool MessageBoxAdapter::AskYesNo(const std::string& text) {
  // With a null parent_, as in the tests, the box has no parent window.
  return asker_(parent_, QString::fromStdString(text));
}

// Empty details leave the box without its details button.
void MessageBoxAdapter::Show(const std::string& text) { ShowWithDetails(text, {}); }

void MessageBoxAdapter::ShowWithDetails(const std::string& text, const std::string& details) {
  shower_(parent_, QString::fromStdString(text), QString::fromStdString(details));
}

}  // namespace azl::ui
