// The editor's control interfaces (editor/controls.h) over the system's own
// controls. Each adapter wraps one window handle it does not own.
//
// The event rules: the system tells a control's parent of a user's change
// (BN_CLICKED, LBN_SELCHANGE), but not of a change the program makes with
// BM_SETCHECK or LB_SETSEL. So after such a change the adapter sends the
// parent the very notification a user's click would have sent, and the
// window's handler runs nested, before SetValue or SetSelected returns.
// Controls inside a panel reach the main window through the panel, which
// passes notifications on (see vetra_window.cpp).
#ifndef AZLEDIT_WINDOWS_WIN32_ADAPTERS_H_
#define AZLEDIT_WINDOWS_WIN32_ADAPTERS_H_

#include "windows/win32/win.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/controls.h"

namespace azl::win32 {

// An automatic check box (BS_AUTOCHECKBOX).
class CheckBoxAdapter final : public azl::CheckBox {
 public:
  explicit CheckBoxAdapter(HWND box) : box_(box) {}
  azl::CheckValue Value() const override;
  void SetValue(azl::CheckValue value) override;
  void SetCaption(const std::string& caption) override;

 private:
  HWND box_;
};

// A list box with LBS_EXTENDEDSEL | LBS_NOTIFY, not sorted. The current item
// is the list's caret item (the one with the focus rectangle).
class ListBoxAdapter final : public azl::ListBox {
 public:
  explicit ListBoxAdapter(HWND list) : list_(list) {}
  void Clear() override;
  void AddItem(const std::string& text) override;
  int Count() const override;
  bool Selected(int index) const override;
  // Every program change notifies, even one that changes nothing, as a
  // user's click on an item does.
  void SetSelected(int index, bool selected) override;
  std::string CurrentText() const override;

 private:
  HWND list_;
};

// The listing in a read-only multi-line edit control.
//
// The edit control ends its lines with CR LF; the listing's lines end with a
// line feed alone. The adapter keeps the listing as given and maps between
// the two: a position in the listing (UTF-16 units, as the control counts)
// lies in the control as many units further on as line feeds precede it.
class ListingViewAdapter final : public azl::ListingView {
 public:
  explicit ListingViewAdapter(HWND edit) : edit_(edit) {}
  void SetText(const std::string& text) override;
  std::string Text() const override { return text_; }
  void UpTo(std::string_view chars, bool forward) override;
  void SpanUntil(std::string_view chars) override;
  std::string SelectedText() const override;

  // Positions in the listing (not the control): the active end of the
  // selection, which is where the caret stands after a click.
  int Caret() const;
  void Select(int anchor, int caret);
  // The control's position of a listing position, and back.
  int ToControl(int position) const;
  int FromControl(int position) const;

 private:
  HWND edit_;
  std::string text_;
  std::wstring wide_;             // the listing in UTF-16, line feeds alone
  std::vector<int> lineStarts_;  // listing positions where each line starts
};

// A panel, frame or button: its own visibility flag, whatever its parent's.
class VisibleAdapter final : public azl::Visible {
 public:
  explicit VisibleAdapter(HWND window) : window_(window) {}
  bool IsVisible() const override;
  void SetVisible(bool visible) override;

 private:
  HWND window_;
};

// A static label. An auto-sized label fits its caption: with word wrap it
// keeps its width and grows or shrinks in height (one line at least);
// without, it fits the caption's width and height.
class LabelAdapter final : public azl::Label {
 public:
  LabelAdapter(HWND label, bool autoSize, bool wordWrap)
      : label_(label), autoSize_(autoSize), wordWrap_(wordWrap) {}
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  // Fits the label to its caption, if it is auto-sized.
  void Fit();

 private:
  HWND label_;
  bool autoSize_;
  bool wordWrap_;
};

// GetOpenFileNameW with the design's one filter. Who asks is a Chooser, so
// that tests can answer for the user; the default shows the dialog.
class FileDialogAdapter final : public azl::FileDialog {
 public:
  // Given the owner and the file name to show, returns the chosen full path
  // or nothing when the user cancels.
  using Chooser = std::function<std::optional<std::string>(HWND owner, const std::string& name)>;
  explicit FileDialogAdapter(HWND owner);

  std::string FileName() const override { return fileName_; }
  void SetFileName(const std::string& name) override { fileName_ = name; }
  void ShowOpen() override;

  void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  void setOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_;
  Chooser chooser_;
  std::string fileName_;
};

// The system's file-open dialog: starts at the design's initial directory,
// offers "Access Db  (*.mdb)", and accepts a name whether or not the file
// exists (the open command says so itself).
std::optional<std::string> AskWithOpenDialog(HWND owner, const std::string& name);

// MessageBoxW, captioned with the program's title, OK only, no icon. With
// details, a box of the same look (resource AZL_IDD_MESSAGE) whose "Show
// Details..." button shows them below the text. Who shows is a Shower, for
// tests.
class MessageBoxAdapter final : public azl::MessageBox {
 public:
  using Shower = std::function<void(HWND owner, const std::string& text,
                                    const std::string& details)>;
  explicit MessageBoxAdapter(HWND owner);
  void Show(const std::string& text) override { ShowWithDetails(text, {}); }
  void ShowWithDetails(const std::string& text, const std::string& details) override;

  // MessageBoxW with Yes and No, No the default. Who asks is an Asker, for
  // tests.
  using Asker = std::function<bool(HWND owner, const std::string& text)>;
  bool AskYesNo(const std::string& text) override { return asker_(owner_, text); }

  void setShower(Shower shower) { shower_ = std::move(shower); }
  void setAsker(Asker asker) { asker_ = std::move(asker); }
  void setOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_;
  Shower shower_;
  Asker asker_;
};

void ShowMessageBox(HWND owner, const std::string& text, const std::string& details);
bool AskYesNoBox(HWND owner, const std::string& text);

// A modal dialog (resource kPasswordDialogId) with the path and a hidden
// entry. Who asks is an Asker, for tests.
class PasswordDialog final : public azl::PasswordPrompt {
 public:
  using Asker = std::function<std::optional<std::string>(HWND owner, const std::string& path)>;
  explicit PasswordDialog(HWND owner);
  std::optional<std::string> Ask(const std::string& path) override;

  void setAsker(Asker asker) { asker_ = std::move(asker); }
  void setOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_;
  Asker asker_;
};

std::optional<std::string> AskWithPasswordDialog(HWND owner, const std::string& path);

// Lets pending messages run, and closes the main window once the handler
// that asked for it has returned.
class WindowHostAdapter final : public azl::WindowHost {
 public:
  explicit WindowHostAdapter(HWND window) : window_(window) {}
  void DoEvents() override;
  void Unload() override;
  void setWindow(HWND window) { window_ = window; }

 private:
  HWND window_;
};

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_ADAPTERS_H_
