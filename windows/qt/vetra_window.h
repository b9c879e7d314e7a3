// The main window Vetra: every control of the design at its place, the menu,
// and the binding of each control event to its handler in azl::Vetra.
//
// The window owns the widgets (as Qt children), one adapter per control that
// the logic touches, the engine, and the logic itself. The logic is declared
// last so that it is destroyed first, releasing the database while the
// engine and the adapters it holds references to still exist.
#ifndef AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_
#define AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_

#include <QMainWindow>
#include <memory>

#include "dbengine/engine.h"
#include "editor/vetra.h"
#include "windows/qt/check_box_adapter.h"
#include "windows/qt/file_dialog_adapter.h"
#include "windows/qt/list_box_adapter.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/message_box_adapter.h"
#include "windows/qt/password_dialog.h"
#include "windows/qt/widget_adapters.h"
#include "windows/qt/window_host.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace azl::ui {

class VetraWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit VetraWindow(std::unique_ptr<azl::DBEngine> engine, QWidget* parent = nullptr);
  ~VetraWindow() override;

  // The window state, for tests and tools that drive the window.
  azl::Vetra& logic() { return *logic_; }
  // The controls as the logic sees them.
  azl::VetraControls controls();
  FileDialogAdapter& fileDialog() { return dlg_; }
  MessageBoxAdapter& messageBox() { return msg_; }

 private:
  void createControls();
  void createMenu();
  void bindEvents();
  // Runs when the window is loaded, before it is first shown: the listing
  // view's colour and its one tab stop.
  void Form_Load();

  // Every binding goes through here: a handler's escaping error becomes a
  // message, never an exception through Qt's event dispatch.
  template <typename Handler>
  void run(Handler handler);

  // Declared before the adapters that point into them (Qt children; the
  // pointers are only for wiring).
  QFrame* frame1_ = nullptr;
  QLabel* lblDBnam_ = nullptr;
  QWidget* fram2_ = nullptr;
  QLabel* label4_ = nullptr;
  QListWidget* lbx_ = nullptr;
  QWidget* fram3_ = nullptr;
  QPushButton* allBtn_ = nullptr;
  QPushButton* shoBtn_ = nullptr;
  QLabel* label5_ = nullptr;
  QGroupBox* alzFram_ = nullptr;
  QCheckBox* alz_ = nullptr;
  QFrame* frame3_ = nullptr;
  QCheckBox* zlf1_ = nullptr;
  QCheckBox* zlf2_ = nullptr;
  QPushButton* goBtn1_ = nullptr;
  QPushButton* canclBtn_ = nullptr;
  QWidget* fram1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  ListingEdit* rtb1_ = nullptr;
  QLabel* label3_ = nullptr;
  QCheckBox* optSing_ = nullptr;
  QPushButton* closBtn_ = nullptr;
  QLabel* closLbl_ = nullptr;
  QAction* openDb_ = nullptr;
  QAction* exitPrg_ = nullptr;

  std::unique_ptr<azl::DBEngine> engine_;
  // Adapters, built once the widgets exist.
  std::unique_ptr<ListBoxAdapter> lbxAdapter_;
  std::unique_ptr<CheckBoxAdapter> zlf1Adapter_;
  std::unique_ptr<CheckBoxAdapter> zlf2Adapter_;
  std::unique_ptr<CheckBoxAdapter> alzAdapter_;
  std::unique_ptr<CheckBoxAdapter> optSingAdapter_;
  std::unique_ptr<ListingViewAdapter> rtb1Adapter_;
  std::unique_ptr<LabelAdapter> lblDBnamAdapter_;
  std::unique_ptr<VisibleAdapter> fram1Adapter_;
  std::unique_ptr<VisibleAdapter> fram3Adapter_;
  std::unique_ptr<VisibleAdapter> shoBtnAdapter_;
  std::unique_ptr<VisibleAdapter> alzFramAdapter_;
  FileDialogAdapter dlg_;
  MessageBoxAdapter msg_;
  PasswordDialog password_;
  WindowHostAdapter host_;
  std::unique_ptr<azl::Vetra> logic_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_
