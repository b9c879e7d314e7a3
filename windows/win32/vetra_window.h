// The main window Vetra on the Windows API: the design's controls
// (windows/design/vetra_design.h) made as the system's own controls, its
// menu, and the editor's table of events (editor/vetra_events.h) reached
// from the controls' notifications.
//
// The object owns the window, one adapter per control that the logic
// touches, the engine, and the logic. The window is created hidden; Show()
// shows it. Closing it (the close box, "Exit Program", the close button)
// destroys the window and releases the database at once; the object stays
// until its owner deletes it. A window that ends the program posts the quit
// message when it is destroyed.
#ifndef AZLEDIT_WINDOWS_WIN32_VETRA_WINDOW_H_
#define AZLEDIT_WINDOWS_WIN32_VETRA_WINDOW_H_

#include "windows/win32/win.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/engine.h"
#include "editor/control_set.h"
#include "editor/vetra.h"
#include "editor/vetra_events.h"
#include "windows/design/vetra_design.h"
#include "windows/win32/adapters.h"

namespace azl::win32 {

// The control identifier of a menu item (WM_COMMAND): one after another in
// the menu's order, from 40001; 0 for no item of that name.
constexpr int MenuId(std::string_view name) {
  for (std::size_t i = 0; i < std::size(azl::design::kDbmItems); ++i) {
    if (name == azl::design::kDbmItems[i].name) return 40001 + static_cast<int>(i);
  }
  return 0;
}

class VetraWindow final {
 public:
  VetraWindow(std::unique_ptr<azl::DBEngine> engine, bool endsProgram);
  ~VetraWindow();
  VetraWindow(const VetraWindow&) = delete;
  VetraWindow& operator=(const VetraWindow&) = delete;

  void Show();
  // Files given to the window, names as the user gave them (relative ones
  // from the working folder): one is opened as "OPEN " opens a chosen file
  // (the program's arguments, a drop). Later: once the events pending now
  // have run.
  void GiveFiles(const std::vector<std::wstring>& names);
  void GiveFilesLater(std::vector<std::wstring> names);
  // Whether the window still exists (it has not been closed).
  bool IsOpen() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // A control by its control name ("Lbx", "ZLF(1)", "Fram1"), or null.
  HWND control(const std::string& name) const;

  // The window state, for tests and tools that drive the window. Null once
  // the window is closed.
  azl::Vetra* logic() { return logic_.get(); }
  azl::VetraControls controls();
  FileDialogAdapter& fileDialog() { return dlg_; }
  MessageBoxAdapter& messageBox() { return msg_; }
  PasswordDialog& password() { return password_; }
  ListingViewAdapter& listing() { return *listing_; }

  // Control identifiers of the menu items (WM_COMMAND).
  static constexpr int kOpenDbId = MenuId("OpenDb");
  static constexpr int kExitPrgId = MenuId("ExitPrg");

 private:
  friend void RegisterWindowClasses();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  void createControls();
  // Makes the window of one kind of control, with what only that kind has,
  // and its adapter.
  HWND makeControl(HWND container, const azl::design::ControlDesign& design, DWORD style);
  HWND createChild(const wchar_t* windowClass, const azl::design::ControlDesign& design,
                   HWND container, DWORD style, DWORD exStyle = 0);
  // Lets Enter press a push button, and a check box show its focus on its
  // back colour (ButtonProc).
  HWND subclassButton(HWND button);
  void markFocus(HWND box, UINT message);
  // Stacks the controls so that the dialog keys walk the design's focus
  // order, and the labels and lines lie behind every windowed control.
  void stackControls();
  void createMenu();
  // Runs when the window is loaded, before it is first shown: the listing
  // view's colour and its one tab stop.
  void Form_Load();
  // A control's notification (WM_COMMAND) or a menu item, as the event of
  // the editor's table it is.
  void command(int id, int code);
  // Every binding goes through here: a handler's escaping error becomes a
  // message, never an exception through the system's message dispatch.
  void raise(std::string_view control, azl::ControlEvent event, const azl::EventArgs& args = {});

  HFONT font(const azl::design::Font& design);
  HBRUSH backBrush(HWND control, HDC dc);
  void drawButton(const DRAWITEMSTRUCT& item);

  HWND hwnd_ = nullptr;
  bool endsProgram_;
  bool closeHeldBack_ = false;  // a WM_CLOSE that came while a handler ran
  std::map<std::string, HWND> controls_;
  std::map<int, const azl::design::ControlDesign*> byId_;
  std::map<HWND, COLORREF> backColours_;
  std::map<const azl::design::Font*, HFONT> fonts_;
  std::vector<HWND> frameBoxes_;  // the group box of each frame
  std::vector<std::wstring> filesLater_;  // GiveFilesLater's
  WNDPROC listingDefault_ = nullptr;
  WNDPROC buttonDefault_ = nullptr;  // the system's button class
  HBITMAP closePictures_[2] = {nullptr, nullptr};  // up, pressed

  std::unique_ptr<azl::DBEngine> engine_;
  azl::ControlSet adapters_;
  ListingViewAdapter* listing_ = nullptr;  // in adapters_
  FileDialogAdapter dlg_{nullptr};
  MessageBoxAdapter msg_{nullptr};
  PasswordDialog password_{nullptr};
  WindowHostAdapter host_{nullptr};
  // Declared last, destroyed first: it releases the database while the
  // engine and the adapters it holds references to still exist.
  std::unique_ptr<azl::Vetra> logic_;
};

// Registers the window classes of both windows (once per program).
void RegisterWindowClasses();

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_VETRA_WINDOW_H_
