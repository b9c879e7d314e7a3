// The modal message box as the editor's MessageBox: OK only, no icon,
// captioned with the program's title; details, where a message has them,
// behind the box's "Show Details..." button. Tests replace the Shower so that
// no modal box waits for a click.
#ifndef AZLEDIT_WINDOWS_QT_MESSAGE_BOX_ADAPTER_H_
#define AZLEDIT_WINDOWS_QT_MESSAGE_BOX_ADAPTER_H_

#include <QString>
#include <functional>
#include <memory>

#include "editor/controls.h"

class QMessageBox;
class QWidget;

namespace azl::ui {

// details is empty for a message without.
using Shower =
    std::function<void(QWidget* parent, const QString& text, const QString& details)>;

// The box as the program shows it, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& details);
// Shows that box modally.
void showMessageBox(QWidget* parent, const QString& text, const QString& details);

// Asks a Yes/No question in a box of the same look, No the default; true
// for Yes.
using Asker = std::function<bool(QWidget* parent, const QString& text)>;
bool askYesNo(QWidget* parent, const QString& text);

class MessageBoxAdapter final : public azl::MessageBox {
 public:
  // REQUIRES: parent outlives this adapter.
  explicit MessageBoxAdapter(QWidget* parent, Shower shower = showMessageBox)
      : parent_(parent), shower_(std::move(shower)) {}

  void Show(const std::string& text) override;
  void ShowWithDetails(const std::string& text, const std::string& details) override;
  bool AskYesNo(const std::string& text) override;
  void setShower(Shower shower) { shower_ = std::move(shower); }
  void setAsker(Asker asker) { asker_ = std::move(asker); }

 private:
  QWidget* parent_;
  Shower shower_;
  Asker asker_ = askYesNo;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_MESSAGE_BOX_ADAPTER_H_
