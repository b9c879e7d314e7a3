/*
 * Implements the fake controls so that setters and simulated user actions change the stored state
 * first and then call the bound handler at once. A handler that changes a control therefore
 * re-enters nested, as the event rules require. The list box keeps one selected flag per item, and
 * current_ is -1 or an index. The listing view keeps a caret byte offset and a forward selection
 * length into its text. The file dialog and the password prompt pop scripted answers from the
 * front of their queues.
 */
#include "editor/testing/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace azl::testing {

void FakeCheckBox::SetValue(CheckValue value) {
  // An unchanged value returns before the handler, so only a real change raises the click.
  if (value == value_) return;
  value_ = value;
  if (on_click_) on_click_();
}

void FakeCheckBox::Click() {
  // kChecked - value_ turns kChecked into 0 and a value of 0 into kChecked.
  value_ = static_cast<CheckValue>(kChecked - value_);
  if (on_click_) on_click_();
}

void FakeListBox::Clear() {
  items_.clear();
  selected_.clear();
  // -1 means no current item, so CurrentText returns "" after Clear.
  current_ = -1;
}

void FakeListBox::AddItem(const std::string& text) {
  items_.push_back(text);
  // selected_ grows with items_, so a check against Count covers both vectors.
  selected_.push_back(false);
}

void FakeListBox::CheckIndex(int index) const {
  // Indexes are 0-based; on a 3-item list, index 3 or -1 throws before any vector access.
  if (index < 0 || index >= Count()) throw std::out_of_range("list index out of range");
}

bool FakeListBox::Selected(int index) const {
  CheckIndex(index);
  return selected_[static_cast<std::size_t>(index)];
}

void FakeListBox::SetSelected(int index, bool selected) {
  CheckIndex(index);
  selected_[static_cast<std::size_t>(index)] = selected;
  // Deselecting leaves current_ where it was; only selecting moves it.
  if (selected) current_ = index;
  // Every program change runs the handler, even one that changes nothing:
  // the strictest reading of the rule, so the guards are always exercised.
  if (on_click_) on_click_();
}

std::string FakeListBox::CurrentText() const {
  return current_ >= 0 && current_ < Count() ? items_[static_cast<std::size_t>(current_)] : "";
}

std::vector<std::string> FakeListBox::SelectedItems() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (selected_[i]) out.push_back(items_[i]);
  }
  return out;
}

int FakeListBox::IndexOf(std::string_view text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == text) return static_cast<int>(i);
  }
  // The test is marked failed but goes on; the -1 returned makes Click or CtrlClick throw
  // out_of_range through CheckIndex.
  ADD_FAILURE() << "no list item \"" << text << "\"";
  return -1;
}

void FakeListBox::Click(int index) {
  CheckIndex(index);
  // A plain click clears every other flag first, so exactly one item is selected when the handler
  // runs.
  selected_.assign(selected_.size(), false);
  selected_[static_cast<std::size_t>(index)] = true;
  current_ = index;
  if (on_click_) on_click_();
}

void FakeListBox::CtrlClick(int index) {
  CheckIndex(index);
  selected_[static_cast<std::size_t>(index)] = !selected_[static_cast<std::size_t>(index)];
  // The toggled item becomes current even when the toggle deselects it.
  current_ = index;
  if (on_click_) on_click_();
}

void FakeListingView::SetText(const std::string& text) {
  text_ = text;
  // New text resets the caret and selection so that neither points past it.
  caret_ = 0;
  selection_length_ = 0;
}

void FakeListingView::UpTo(std::string_view chars, bool forward) {
  selection_length_ = 0;
  // Forward stops on the first char from chars, backward just after one, and either stops at the
  // text's end; with "a.b", caret 0 and chars ".", forward stops at 1.
  if (forward) {
    while (caret_ < text_.size() && chars.find(text_[caret_]) == std::string_view::npos) ++caret_;
  } else {
    while (caret_ > 0 && chars.find(text_[caret_ - 1]) == std::string_view::npos) --caret_;
  }
}

void FakeListingView::SpanUntil(std::string_view chars) {
  std::size_t end = caret_;
  while (end < text_.size() && chars.find(text_[end]) == std::string_view::npos) ++end;
  // The span ends before the first char from chars, or at the text's end; with "ab,c", caret 0 and
  // chars ",", the length is 2 and the caret stays.
  selection_length_ = end - caret_;
}

std::string FakeListingView::SelectedText() const {
  return text_.substr(caret_, selection_length_);
}

void FakeListingView::PlaceCaret(int line, int column) {
  selection_length_ = 0;
  std::size_t start = 0;
  // Each pass skips one newline; running out of lines puts the caret at the end of the text.
  for (int i = 0; i < line; ++i) {
    const std::size_t lf = text_.find('\n', start);
    if (lf == std::string::npos) {
      caret_ = text_.size();
      return;
    }
    start = lf + 1;
  }
  std::size_t line_end = text_.find('\n', start);
  if (line_end == std::string::npos) line_end = text_.size();
  // A click past the end of a line puts the caret at its end.
  caret_ = std::min(start + static_cast<std::size_t>(column), line_end);
}

void FakeListingView::PlaceCaretAtEnd() {
  caret_ = text_.size();
  selection_length_ = 0;
}

void FakeListingView::ClickAt(int line, int column, int button) {
  // The caret is placed before the handler runs, so the handler reads the clicked position.
  PlaceCaret(line, column);
  if (on_mouse_up_) on_mouse_up_(button);
}

void FakeFileDialog::ShowOpen() {
  ++shown_;
  if (answers_.empty()) {
    ADD_FAILURE() << "the file dialog was shown with no answer scripted";
    // Besides the failure, it throws the cancel's error so that the caller takes its cancel path.
    throw ControlError(kDialogCancelNumber, std::string(kDialogCancelText));
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  // An answer without a path throws its number and text and leaves file_name_ unchanged.
  if (!answer.path) throw ControlError(answer.number, answer.text);
  file_name_ = *answer.path;
}

void FakeFileDialog::ChooseNext(std::string path) { answers_.push_back({std::move(path), 0, ""}); }

void FakeFileDialog::CancelNext() {
  answers_.push_back({std::nullopt, kDialogCancelNumber, std::string(kDialogCancelText)});
}

void FakeFileDialog::FailNext(int number, std::string text) {
  answers_.push_back({std::nullopt, number, std::move(text)});
}

std::optional<std::string> FakePasswordPrompt::Ask(const std::string& path) {
  asked_paths_.push_back(path);
  // The path is recorded even when nothing is scripted and the ask cancels.
  if (answers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace azl::testing
