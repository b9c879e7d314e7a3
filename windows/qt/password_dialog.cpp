/*
 * Asks modally for a password, typed masked, under a label naming the path.
 */
#include "windows/qt/password_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

#include "windows/qt/program.h"

namespace azl::ui {

std::optional<std::string> PasswordDialog::Ask(const std::string& path) {
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(kProgramTitle);
  dialog.setLabelText(QStringLiteral("Password of %1:").arg(QString::fromStdString(path)));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextEchoMode(QLineEdit::Password);
  // Cancel or Escape yields nullopt, which differs from an accepted empty password.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

}  // namespace azl::ui
