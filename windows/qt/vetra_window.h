// The main window Vetra on Qt: the design's controls (windows/design/
// vetra_design.h) made as Qt widgets, its menu, and the editor's table of
// events (editor/vetra_events.h) bound to the widgets' signals.
//
// The window owns the widgets (as Qt children), one adapter per control
// that the logic touches, the engine, and the logic itself. The logic is
// declared last so that it is destroyed first, releasing the database while
// the engine and the adapters it holds references to still exist.
#ifndef AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_
#define AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_

#include <QMainWindow>
#include <memory>

#include "dbengine/engine.h"
#include "editor/control_set.h"
#include "editor/vetra.h"
#include "editor/vetra_events.h"
#include "windows/design/vetra_design.h"
#include "windows/qt/file_dialog_adapter.h"
#include "windows/qt/message_box_adapter.h"
#include "windows/qt/password_dialog.h"
#include "windows/qt/window_host.h"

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

  // Files given to the window, names as the user gave them (relative ones
  // from the working folder): one is opened as "OPEN " opens a chosen file
  // (the program's arguments, a drop).
  void giveFiles(const QStringList& paths);

 protected:
  // Files dragged from a file manager: only local files are taken.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createControls();
  // Makes the widget of one kind of control, with what only that kind
  // has, and its adapter.
  QWidget* makeControl(QWidget* container, const azl::design::ControlDesign& design);
  void createMenu();
  void bindEvents();
  // Connects the signal that is the binding's event on this kind of widget.
  void connectEvent(QObject* source, const azl::EventBinding& binding);
  // Runs when the window is loaded, before it is first shown: the listing
  // view's colour and its one tab stop.
  void Form_Load();

  // Every binding goes through here: a handler's escaping error becomes a
  // message, never an exception through Qt's event dispatch.
  void raise(const azl::EventBinding& binding, const azl::EventArgs& args = {});

  std::unique_ptr<azl::DBEngine> engine_;
  azl::ControlSet adapters_;
  FileDialogAdapter dlg_;
  MessageBoxAdapter msg_;
  PasswordDialog password_;
  WindowHostAdapter host_;
  std::unique_ptr<azl::Vetra> logic_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_VETRA_WINDOW_H_
