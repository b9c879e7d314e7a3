// The listing view Rtb1: a plain-text view of the field listing, and its
// adapter to the editor's ListingView.
//
// QPlainTextEdit lays out lazily, block by block, so a listing of tens of
// thousands of lines is shown at once. The user can place the caret and
// select, but not type: the program replaces the whole text on every run.
#ifndef AZLEDIT_WINDOWS_LISTING_VIEW_H_
#define AZLEDIT_WINDOWS_LISTING_VIEW_H_

#include <QPlainTextEdit>

#include "editor/controls.h"

namespace azl::ui {

// Raises mouseUp when any mouse button is released over the view, after Qt
// has placed the caret or the selection where the user clicked. A press of
// the right or the middle button places the caret too, so that releasing
// any button picks the line under the mouse.
class ListingEdit final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ListingEdit(QWidget* parent = nullptr);

 signals:
  // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
  // x and y in twips from the view's top left corner.
  void mouseUp(int button, int shift, int x, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class ListingViewAdapter final : public azl::ListingView {
 public:
  // REQUIRES: view outlives this adapter.
  explicit ListingViewAdapter(QPlainTextEdit* view) : view_(view) {}

  void SetText(const std::string& text) override;
  std::string Text() const override;
  void UpTo(std::string_view chars, bool forward) override;
  void SpanUntil(std::string_view chars) override;
  std::string SelectedText() const override;

 private:
  QPlainTextEdit* view_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_LISTING_VIEW_H_
