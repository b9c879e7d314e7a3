#include "windows/qt/file_dialog_adapter.h"

#include <QDir>
#include <QFileDialog>

namespace azl::ui {

std::optional<QString> askWithFileDialog(QWidget* parent, const FileChoice& choice) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile: the name of a file whether it exists or not.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's own dialog: a desktop's native one may refuse a missing file.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(choice.filter);
  dialog.setDirectory(choice.directory);
  dialog.selectFile(choice.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void FileDialogAdapter::ShowOpen() {
  const FileChoice choice{QDir::homePath(), QString::fromStdString(fileName_), kDialogFilter};
  const std::optional<QString> chosen = chooser_(parent_, choice);
  if (!chosen) {
    throw azl::ControlError(azl::kDialogCancelNumber, std::string(azl::kDialogCancelText));
  }
  fileName_ = chosen->toStdString();
}

}  // namespace azl::ui
