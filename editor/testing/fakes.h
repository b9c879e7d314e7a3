// Test fakes of the controls in editor/controls.h, for the editor's tests
// only (built into the test binary, never into the editor library).
//
// They keep the event rules of controls.h: a program change of a box's value
// or of a list item's selected flag runs the bound handler at once, nested,
// before the setter returns. That is what makes the tests exercise the
// ListBusy and OptBusy guards. Each fake also offers what a user does
// (Click, CtrlClick, ...), which changes the control first and then runs the
// handler, like the platform does.
#ifndef AZLEDIT_EDITOR_TESTING_FAKES_H_
#define AZLEDIT_EDITOR_TESTING_FAKES_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/controls.h"

namespace azl::testing {

class FakeCheckBox final : public CheckBox {
 public:
  CheckValue Value() const override { return value_; }
  void SetValue(CheckValue value) override;
  void SetCaption(const std::string& caption) override { caption_ = caption; }

  const std::string& caption() const { return caption_; }
  // Design-time value: set without running the handler.
  void Preset(CheckValue value) { value_ = value; }
  // A user click: flips the value, then runs the handler.
  void Click();
  void BindClick(std::function<void()> handler) { on_click_ = std::move(handler); }

 private:
  CheckValue value_ = kUnchecked;
  std::string caption_;
  std::function<void()> on_click_;
};

class FakeListBox final : public ListBox {
 public:
  void Clear() override;
  void AddItem(const std::string& text) override;
  int Count() const override { return static_cast<int>(items_.size()); }
  bool Selected(int index) const override;
  void SetSelected(int index, bool selected) override;
  std::string CurrentText() const override;

  const std::vector<std::string>& items() const { return items_; }
  std::vector<std::string> SelectedItems() const;
  int current() const { return current_; }
  // Index of the item with that text; fails the test when there is none.
  int IndexOf(std::string_view text) const;

  // User clicks by the extended multiple-selection rules, then the handler.
  void Click(int index);      // selects only this item
  void CtrlClick(int index);  // toggles this item
  void Click(std::string_view text) { Click(IndexOf(text)); }
  void CtrlClick(std::string_view text) { CtrlClick(IndexOf(text)); }
  void BindClick(std::function<void()> handler) { on_click_ = std::move(handler); }

 private:
  void CheckIndex(int index) const;

  std::vector<std::string> items_;
  std::vector<bool> selected_;
  int current_ = -1;
  std::function<void()> on_click_;
};

// A text with a caret (a byte offset) and a selection extending forward from
// it. Delimiters are ASCII, so byte offsets serve UTF-8 names as well.
class FakeListingView final : public ListingView {
 public:
  void SetText(const std::string& text) override;
  std::string Text() const override { return text_; }
  void UpTo(std::string_view chars, bool forward) override;
  void SpanUntil(std::string_view chars) override;
  std::string SelectedText() const override;

  // Places the caret where a click at that line and column (both 0-based,
  // columns in bytes) would, with nothing selected. A line past the last
  // places it at the end of the text.
  void PlaceCaret(int line, int column);
  void PlaceCaretAtEnd();
  // A mouse release: places the caret, then runs the handler with button.
  void ClickAt(int line, int column, int button = 1);
  void BindMouseUp(std::function<void(int button)> handler) { on_mouse_up_ = std::move(handler); }

 private:
  std::string text_;
  std::size_t caret_ = 0;
  std::size_t selection_length_ = 0;
  std::function<void(int)> on_mouse_up_;
};

class FakeVisible final : public Visible {
 public:
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }

 private:
  bool visible_ = false;
};

class FakeLabel final : public Label {
 public:
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }

 private:
  std::string caption_;
};

// Returns scripted answers in order: a chosen name, a cancel, or another
// failure of the dialog. With nothing scripted, ShowOpen fails the test.
class FakeFileDialog final : public FileDialog {
 public:
  std::string FileName() const override { return file_name_; }
  void SetFileName(const std::string& name) override { file_name_ = name; }
  void ShowOpen() override;

  void ChooseNext(std::string path);
  void CancelNext();
  void FailNext(int number, std::string text);
  int shown() const { return shown_; }

 private:
  struct Answer {
    std::optional<std::string> path;  // none: raise error
    int number = 0;
    std::string text;
  };
  std::string file_name_;
  std::deque<Answer> answers_;
  int shown_ = 0;
};

class FakeMessageBox final : public MessageBox {
 public:
  void Show(const std::string& text) override { ShowWithDetails(text, ""); }
  void ShowWithDetails(const std::string& text, const std::string& details) override {
    texts_.push_back(text);
    details_.push_back(details);
  }
  // Answers the questions in order; unscripted ones are answered No.
  bool AskYesNo(const std::string& text) override {
    questions_.push_back(text);
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  }
  void AnswerNext(bool yes) { answers_.push_back(yes); }
  const std::vector<std::string>& texts() const { return texts_; }
  // The details of each message, "" for one shown without.
  const std::vector<std::string>& details() const { return details_; }
  const std::vector<std::string>& questions() const { return questions_; }

 private:
  std::vector<std::string> texts_;
  std::vector<std::string> details_;
  std::vector<std::string> questions_;
  std::deque<bool> answers_;
};

// Answers in order; an empty optional is a cancel. Unscripted asks cancel.
class FakePasswordPrompt final : public PasswordPrompt {
 public:
  std::optional<std::string> Ask(const std::string& path) override;
  void AnswerNext(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
  const std::vector<std::string>& asked_paths() const { return asked_paths_; }

 private:
  std::deque<std::optional<std::string>> answers_;
  std::vector<std::string> asked_paths_;
};

class FakeHost final : public WindowHost {
 public:
  void DoEvents() override {
    ++do_events_;
    if (pending_) std::exchange(pending_, nullptr)();
  }
  // An event the user raised meanwhile, run by the next DoEvents.
  void QueueEvent(std::function<void()> event) { pending_ = std::move(event); }
  void Unload() override { ++unloads_; }
  int do_events() const { return do_events_; }
  int unloads() const { return unloads_; }

 private:
  int do_events_ = 0;
  std::function<void()> pending_;
  int unloads_ = 0;
};

}  // namespace azl::testing

#endif  // AZLEDIT_EDITOR_TESTING_FAKES_H_
