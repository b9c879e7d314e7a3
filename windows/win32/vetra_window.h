// The main window Vetra on the Windows API: every control of the design at
// its place (windows/design/design.h), the menu, and the binding of each
// control event to its handler in azl::Vetra.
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

#include <map>
#include <memory>
#include <string>

#include "dbengine/engine.h"
#include "editor/vetra.h"
#include "windows/design/design.h"
#include "windows/win32/adapters.h"

namespace azl::win32 {

class VetraWindow final {
 public:
  VetraWindow(std::unique_ptr<azl::DBEngine> engine, bool endsProgram);
  ~VetraWindow();
  VetraWindow(const VetraWindow&) = delete;
  VetraWindow& operator=(const VetraWindow&) = delete;

  void Show();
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
  ListingViewAdapter& listing() { return *rtb1Adapter_; }

  // Control identifiers of the menu items (WM_COMMAND).
  static constexpr int kOpenDbId = 40001;
  static constexpr int kExitPrgId = 40002;

 private:
  friend void RegisterWindowClasses();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  void createControls();
  void createMenu();
  // Runs when the window is loaded, before it is first shown: the listing
  // view's colour and its one tab stop.
  void Form_Load();
  // The binding of control events (WM_COMMAND) to handlers, one line each.
  void bindEvents(int id, int code);
  void listingMouseUp(int button, int shift, int x, int y);
  // Every binding goes through here: a handler's escaping error becomes a
  // message, never an exception through the system's message dispatch.
  template <typename Handler>
  void run(Handler handler);

  HWND make(const wchar_t* windowClass, const azl::design::Control& control, HWND parent,
            DWORD style, DWORD exStyle = 0);
  HBRUSH backBrush(HWND control, HDC dc);
  void drawButton(const DRAWITEMSTRUCT& item);

  HWND hwnd_ = nullptr;
  bool endsProgram_;
  bool closeHeldBack_ = false;  // a WM_CLOSE that came while a handler ran
  std::map<std::string, HWND> controls_;
  std::map<HWND, COLORREF> backColours_;
  std::map<std::string, HFONT> fonts_;
  HWND lbx_ = nullptr, zlf1_ = nullptr, zlf2_ = nullptr, alz_ = nullptr, optSing_ = nullptr;
  HWND rtb1_ = nullptr, lblDBnam_ = nullptr, label3_ = nullptr, closLbl_ = nullptr;
  HWND fram1_ = nullptr, fram3_ = nullptr, shoBtn_ = nullptr, alzFram_ = nullptr;
  HWND closBtn_ = nullptr;
  WNDPROC listingDefault_ = nullptr;
  HBITMAP closePictures_[2] = {nullptr, nullptr};  // up, pressed

  std::unique_ptr<azl::DBEngine> engine_;
  std::unique_ptr<CheckBoxAdapter> zlf1Adapter_, zlf2Adapter_, alzAdapter_, optSingAdapter_;
  std::unique_ptr<ListBoxAdapter> lbxAdapter_;
  std::unique_ptr<ListingViewAdapter> rtb1Adapter_;
  std::unique_ptr<LabelAdapter> lblDBnamAdapter_;
  std::unique_ptr<VisibleAdapter> fram1Adapter_, fram3Adapter_, shoBtnAdapter_, alzFramAdapter_;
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
