// Asks for a database's password, as the editor's PasswordPrompt. The text
// is typed blind and never logged or kept beyond the answer.
#ifndef AZLEDIT_WINDOWS_QT_PASSWORD_DIALOG_H_
#define AZLEDIT_WINDOWS_QT_PASSWORD_DIALOG_H_

#include "editor/controls.h"

class QWidget;

namespace azl::ui {

class PasswordDialog final : public azl::PasswordPrompt {
 public:
  // REQUIRES: parent outlives this object.
  explicit PasswordDialog(QWidget* parent) : parent_(parent) {}

  std::optional<std::string> Ask(const std::string& path) override;

 private:
  QWidget* parent_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_PASSWORD_DIALOG_H_
