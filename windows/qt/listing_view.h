// The listing view Rtb1: a read-only view of the field listing with a caret
// and a selection, and its adapter to the editor's ListingView.
//
// A listing may run to tens of thousands of lines, and it is replaced whole
// on every run, so the view keeps the text as one string with the start of
// each line, and lays out and paints only the lines on screen. Setting a text
// costs one pass over it; nothing is built per line. The user can place the
// caret and select with the mouse or the keyboard and copy, but not type.
//
// Positions are offsets into the text (UTF-16 code units, as QString counts
// them). Lines end at a line feed; a text that ends with one has an empty
// last line after it, where the caret goes when the user clicks below the
// listing.
//
// Layout: one line every lineHeight() pixels from the top margin; a tab moves
// to the next tab stop (every tabStop() pixels from the text's left edge).
//
// Accessibility tools read the text, the caret and the selection through
// ListingAccessible (listing_accessible.h); the view tells them of each new
// text and each move of the caret, when one listens.
#ifndef AZLEDIT_WINDOWS_QT_LISTING_VIEW_H_
#define AZLEDIT_WINDOWS_QT_LISTING_VIEW_H_

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

#include "editor/controls.h"

namespace azl::ui {

// Raises mouseUp when any mouse button is released over the view, after the
// caret or the selection has been placed where the user clicked. A press of
// the right or the middle button places the caret too, so that releasing
// any button picks the line under the mouse.
class ListingEdit final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ListingEdit(QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  const QString& toPlainText() const { return text_; }

  // Lines, counted as described above (an empty text has one empty line).
  int lineCount() const { return static_cast<int>(lineStarts_.size()); }
  int lineOf(int position) const;
  int lineStart(int line) const { return lineStarts_[static_cast<std::size_t>(line)]; }

  // The caret and the selection: the selection runs from the anchor to the
  // caret; it is empty when they are equal.
  int caret() const { return caret_; }
  int anchor() const { return anchor_; }
  // Places the caret at position, with the anchor there too (keepAnchor
  // false) or where it was; both are clamped to the text.
  void setCaret(int position, bool keepAnchor = false);
  QString selectedText() const;

  // The pixel distance of the tab stops from the text's left edge.
  void setTabStop(qreal pixels);
  qreal tabStop() const { return tabStop_; }
  int lineHeight() const;
  // The position nearest to a point of the viewport, and where the caret
  // stands for a position, in viewport coordinates.
  int positionAt(QPoint point) const;
  QRect caretRect(int position) const;
  // Scrolls as little as needed to show the caret, or a position.
  void ensureCaretVisible() { ensureVisible(caret_); }
  void ensureVisible(int position);

 signals:
  // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
  // x and y in twips from the view's top left corner.
  void mouseUp(int button, int shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Finds the line starts and the widest line of text_.
  void indexLines();
  // The x of a column of a line, from the text's left edge, tabs expanded.
  qreal columnX(int line, int column) const;
  int lineEnd(int line) const;  // the position of its line feed, or the text's end
  int visibleLines() const;
  void updateScrollBars();
  QPoint textOrigin() const;  // the text's top left corner in the viewport

  QString text_;
  std::vector<int> lineStarts_{0};
  int widestLine_ = 0;  // the line with the most characters before and after its tab
  int caret_ = 0;
  int anchor_ = 0;
  qreal tabStop_ = 80;
  bool selecting_ = false;  // the left button is down and drags the selection
};

class ListingViewAdapter final : public azl::ListingView {
 public:
  // REQUIRES: view outlives this adapter.
  explicit ListingViewAdapter(ListingEdit* view) : view_(view) {}

  void SetText(const std::string& text) override;
  std::string Text() const override;
  void UpTo(std::string_view chars, bool forward) override;
  void SpanUntil(std::string_view chars) override;
  std::string SelectedText() const override;

 private:
  ListingEdit* view_;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_LISTING_VIEW_H_
