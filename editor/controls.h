// The controls of the main window, as the editor's logic sees them.
//
// Each interface offers only what the handlers read or write. The Qt layer
// (windows/qt/) and the Win32 one (windows/win32/) implement them over real
// controls; the tests implement them with fakes. All must keep the event
// rules below, because the busy flags of the window state exist only to tame
// them:
//
//   1. Setting a check box to a value different from its current one runs
//      that box's click handler at once, nested, before SetValue returns,
//      exactly as a user click does. Setting the value it already has may or
//      may not run it.
//   2. Setting the selected flag of a list item runs the list's click handler
//      at once, nested, in the same way. Clearing the list and adding items
//      run nothing.
//   3. Setting texts, captions and visibility runs nothing the logic handles.
//
// Who binds the handlers: whoever builds the window (the Qt layer, or a
// test) connects each control's event to the matching handler of the window
// state. These interfaces carry no callbacks of their own.
#ifndef AZLEDIT_EDITOR_CONTROLS_H_
#define AZLEDIT_EDITOR_CONTROLS_H_

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "dbengine/engine.h"

namespace azl {

// A check box value: 0 unchecked, 1 checked (2, greyed, is never produced).
using CheckValue = std::int16_t;
inline constexpr CheckValue kUnchecked = 0;
inline constexpr CheckValue kChecked = 1;

// An error raised by a control, with a number and a text, as the file
// dialog raises one when the user cancels it.
class ControlError : public NumberedError {
 public:
  using NumberedError::NumberedError;
};

// The number and text of the error the file dialog raises on cancel.
inline constexpr int kDialogCancelNumber = 32755;
inline constexpr std::string_view kDialogCancelText = "Cancel was selected.";

class CheckBox {
 public:
  virtual ~CheckBox() = default;
  virtual CheckValue Value() const = 0;
  // Rule 1 above: a change runs the box's click handler, nested.
  virtual void SetValue(CheckValue value) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

// A list box with extended multiple selection; items are table names in the
// order added. Indexes are 0-based.
class ListBox {
 public:
  virtual ~ListBox() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& text) = 0;
  virtual int Count() const = 0;
  virtual bool Selected(int index) const = 0;
  // Rule 2 above: runs the list's click handler, nested. Setting the flag to
  // true also makes the item the current item.
  virtual void SetSelected(int index, bool selected) = 0;
  // The text of the current item ("" when there is none).
  virtual std::string CurrentText() const = 0;
};

// The listing view: a text with a caret and a selection.
class ListingView {
 public:
  virtual ~ListingView() = default;
  // Replaces the whole text; an empty text clears it.
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  // Moves the caret backward or forward from its place up to, but not
  // including, the first character that belongs to chars; at the start or
  // end of the text it stops there. Clears the selection.
  virtual void UpTo(std::string_view chars, bool forward) = 0;
  // Extends the selection forward from the caret over every character that
  // does not belong to chars, stopping before the first that does or at the
  // end of the text.
  virtual void SpanUntil(std::string_view chars) = 0;
  virtual std::string SelectedText() const = 0;
};

// A panel, frame or button whose visibility the logic changes.
class Visible {
 public:
  virtual ~Visible() = default;
  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

class Label {
 public:
  virtual ~Label() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

// The file-open dialog. It keeps its file name from one use to the next and
// never checks that the chosen file or folder exists.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual std::string FileName() const = 0;
  virtual void SetFileName(const std::string& name) = 0;
  // Shows the dialog modally. On cancel it throws
  // ControlError(kDialogCancelNumber, kDialogCancelText); after a choice the
  // file name holds the chosen full path.
  virtual void ShowOpen() = 0;
};

// A modal message box with an OK button only and no icon, captioned with the
// program's title.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const std::string& text) = 0;
  // The same box, with text for people and, kept apart, details for whoever
  // looks into the fault (the engine's own words: page numbers, offsets,
  // error numbers). The details show only when the user asks for them.
  virtual void ShowWithDetails(const std::string& text, const std::string& details) = 0;
  // The same box with Yes and No buttons instead of OK, No the default;
  // true for Yes. Closing it without an answer is No.
  virtual bool AskYesNo(const std::string& text) = 0;
};

// Asks for a database password. Returns nothing when the user cancels. The
// answer is never logged or shown.
class PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;
  virtual std::optional<std::string> Ask(const std::string& path) = 0;
};

// What the window's platform does for the logic beyond its controls.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Lets pending user-interface events run.
  virtual void DoEvents() = 0;
  // Closes (unloads) the main window.
  virtual void Unload() = 0;
};

}  // namespace azl

#endif  // AZLEDIT_EDITOR_CONTROLS_H_
