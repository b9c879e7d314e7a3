// The file-open dialog: what it starts with, what a choice and a cancel give
// back, and that Qt's dialog returns the typed name of a missing file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include "tests/test_support.h"
#include "windows/qt/file_dialog_adapter.h"

namespace {

using azl::ui::FileChoice;
using azl::ui::FileDialogAdapter;

// The chooser records each FileChoice and always answers one path; the second ShowOpen's fileName
// shows that the first answer became the next starting name.
TEST(FileDialogAdapter, StartsAtHomeWithTheMdbFilterAndKeepsTheLastChoice) {
  std::vector<FileChoice> asked;
  FileDialogAdapter dlg(nullptr, [&](QWidget*, const FileChoice& choice) {
    asked.push_back(choice);
    return std::optional(QStringLiteral("/data/Orders.mdb"));
  });
  EXPECT_EQ(dlg.FileName(), "*.mdb");
  dlg.ShowOpen();
  dlg.ShowOpen();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].directory, QDir::homePath());
  EXPECT_EQ(asked[0].fileName, QStringLiteral("*.mdb"));
  EXPECT_EQ(asked[0].filter, QStringLiteral("Access Db  (*.mdb)"));
  EXPECT_EQ(asked[1].fileName, QStringLiteral("/data/Orders.mdb"));
  EXPECT_EQ(dlg.FileName(), "/data/Orders.mdb");
}

// ShowOpen throws before assigning fileName_, so the name set beforehand survives the cancel.
TEST(FileDialogAdapter, CancelThrowsTheCancelErrorAndKeepsTheName) {
  FileDialogAdapter dlg(nullptr, [](QWidget*, const FileChoice&) { return std::optional<QString>(); });
  dlg.SetFileName("/data/Orders.mdb");
  try {
    dlg.ShowOpen();
    FAIL() << "no error on cancel";
  } catch (const azl::ControlError& error) {
    EXPECT_EQ(error.number(), 32755);
    EXPECT_EQ(error.text().substr(0, 6), "Cancel");
  }
  EXPECT_EQ(dlg.FileName(), "/data/Orders.mdb");
}

TEST(FileDialogAdapter, QtDialogReturnsTheTypedNameOfAMissingFile) {
  azl::testing::ScratchDir dir;
  const QString missing = QString::fromStdString((dir.path() / "not-there.mdb").string());
  // exec blocks in the dialog's own event loop, so this zero-delay timer fires once the dialog is
  // up and finds it as the active modal widget; when no file dialog is found it does nothing.
  QTimer::singleShot(0, [missing] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->selectFile(missing);
    QMetaObject::invokeMethod(dialog, "accept");  // as the Open button does
  });
  const FileChoice choice{QString::fromStdString(dir.path().string()), QStringLiteral("*.mdb"),
                          azl::ui::kDialogFilter};
  // The expected value is the missing path exactly as it was given, with no existence check
  // rejecting it.
  EXPECT_EQ(azl::ui::askWithFileDialog(nullptr, choice), std::optional(missing));
}

}  // namespace
