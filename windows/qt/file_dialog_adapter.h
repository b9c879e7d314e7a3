// The file-open dialog Dlg as the editor's FileDialog.
//
// The dialog keeps its file name between uses. It offers one filter,
// "Access Db  (*.mdb)", starts in the user's home folder (the design's
// initial directory, a drive letter, means nothing here) and never checks
// that the chosen file exists: a typed name of a missing file comes back as
// it was typed, made absolute. Cancel throws the dialog's cancel error.
//
// Who asks the user is a Chooser, so that tests can script the dialog.
#ifndef AZLEDIT_WINDOWS_QT_FILE_DIALOG_ADAPTER_H_
#define AZLEDIT_WINDOWS_QT_FILE_DIALOG_ADAPTER_H_

#include <QString>
#include <functional>
#include <optional>

#include "editor/controls.h"
#include "windows/design/vetra_design.h"

class QWidget;

namespace azl::ui {

inline const QString kDialogFilter = QString::fromUtf8(azl::design::kDialogFilterName);
inline const QString kDialogInitialFileName =
    QString::fromUtf8(azl::design::kDialogInitialFileName);

struct FileChoice {
  QString directory;  // where the dialog starts
  QString fileName;   // the name it shows, "*.mdb" or the last choice
  QString filter;     // its one filter
};

// Returns the chosen full path, or nothing when the user cancels.
using Chooser = std::function<std::optional<QString>(QWidget* parent, const FileChoice&)>;

// The standard Qt file dialog in open mode, without the existence check.
std::optional<QString> askWithFileDialog(QWidget* parent, const FileChoice& choice);

class FileDialogAdapter final : public azl::FileDialog {
 public:
  // REQUIRES: parent outlives this adapter.
  explicit FileDialogAdapter(QWidget* parent, Chooser chooser = askWithFileDialog)
      : parent_(parent), chooser_(std::move(chooser)) {}

  std::string FileName() const override { return fileName_; }
  void SetFileName(const std::string& name) override { fileName_ = name; }
  void ShowOpen() override;

  void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

 private:
  QWidget* parent_;
  Chooser chooser_;
  std::string fileName_ = kDialogInitialFileName.toStdString();
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_FILE_DIALOG_ADAPTER_H_
