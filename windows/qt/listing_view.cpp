/*
 * Implements ListingEdit, a scroll area that paints its own text from one QString and a vector of
 * line starts, with a caret and an anchor, and the adapter that drives it from std::string.
 * setPlainText rebuilds the line index and the widest line, resets caret and scrolling, and
 * updateScrollBars sizes the ranges from the lines in sight and the widest line's width. Painting,
 * hit testing and caretRect share textOrigin, columnX and nextStop, so clicks, caret and drawn
 * text agree. Every caret move goes through setCaret, which also notifies accessibility, and each
 * mouse release raises mouseUp.
 */
#include "windows/qt/listing_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "windows/qt/listing_accessible.h"
#include "windows/qt/twips.h"

namespace azl::ui {
namespace {

// Space between the frame and the text, as a text document leaves it.
constexpr int kMargin = 4;

// Any other button codes 0.
int buttonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
         (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

// The next tab stop after x: stops stand every `stop` pixels.
qreal nextStop(qreal x, qreal stop) { return (std::floor(x / stop) + 1) * stop; }

}  // namespace

ListingEdit::ListingEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  // Called by every view; only the first call registers the factory.
  installListingAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  // No context menu: it would take the right button's release away from the
  // view, and that release picks a field.
  setContextMenuPolicy(Qt::NoContextMenu);
  // The vertical scroll value counts lines, not pixels: textOrigin multiplies it by lineHeight.
  verticalScrollBar()->setSingleStep(1);
  updateScrollBars();
}

void ListingEdit::setPlainText(const QString& text) {
  // old feeds the update event below once text_ has been replaced.
  const QString old = text_;  // shared, not copied
  text_ = text;
  indexLines();
  // Caret, anchor and scroll positions of the old text may lie past the new text's end, so all
  // return to the start before the ranges are recomputed.
  caret_ = anchor_ = 0;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  updateScrollBars();
  viewport()->update();
  // Qt passes these on to the tools when one listens, and else drops them.
  QAccessibleTextUpdateEvent changed(this, 0, old, text_);
  QAccessible::updateAccessibility(&changed);
}

void ListingEdit::indexLines() {
  lineStarts_.assign(1, 0);
  // The line with the longest part before its tab and the one with the
  // longest part after it bound the widest line (the view's font is fixed
  // pitch; for another font the bound is near enough for a scroll range).
  int longestBefore = 0, longestAfter = 0, lineBefore = 0, lineAfter = 0;
  int before = 0, after = 0;
  bool pastTab = false;
  const int size = static_cast<int>(text_.size());
  const QChar* data = text_.constData();
  // The extra pass at i == size closes the last line, even one left empty by a final line feed:
  // "a\n" gives starts 0 and 2.
  for (int i = 0; i <= size; ++i) {
    if (i == size || data[i] == u'\n') {
      const int line = static_cast<int>(lineStarts_.size()) - 1;
      if (before > longestBefore) longestBefore = before, lineBefore = line;
      if (after > longestAfter) longestAfter = after, lineAfter = line;
      if (i < size) lineStarts_.push_back(i + 1);
      before = after = 0;
      pastTab = false;
    } else if (data[i] == u'\t' && !pastTab) {
      pastTab = true;
    } else {
      // A later tab on the same line lands here and counts as a character after the first: for
      // "[T] A\tTrue", before ends at 5 and after at 4.
      ++(pastTab ? after : before);
    }
  }
  // Both candidates are measured with tabs expanded; a tie goes to the line with the longest part
  // before its tab.
  widestLine_ = columnX(lineBefore, lineEnd(lineBefore) - lineStart(lineBefore)) >=
                        columnX(lineAfter, lineEnd(lineAfter) - lineStart(lineAfter))
                    ? lineBefore
                    : lineAfter;
}

int ListingEdit::lineOf(int position) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
  return static_cast<int>(next - lineStarts_.begin()) - 1;
}

int ListingEdit::lineEnd(int line) const {
  // The next line's start minus one is this line's feed.
  return line + 1 < lineCount() ? lineStart(line + 1) - 1 : static_cast<int>(text_.size());
}

void ListingEdit::setCaret(int position, bool keepAnchor) {
  // Without keepAnchor the anchor takes the clamped caret, so both stay within the text.
  caret_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  if (!keepAnchor) anchor_ = caret_;
  viewport()->update();
  // Both events are sent on every call, even when nothing moved.
  QAccessibleTextCursorEvent moved(this, caret_);
  QAccessible::updateAccessibility(&moved);
  QAccessibleTextSelectionEvent selected(this, std::min(anchor_, caret_), std::max(anchor_, caret_));
  QAccessible::updateAccessibility(&selected);
}

QString ListingEdit::selectedText() const {
  const int from = std::min(anchor_, caret_);
  return text_.mid(from, std::max(anchor_, caret_) - from);
}

void ListingEdit::setTabStop(qreal pixels) {
  // Zero or negative widths fall back to 80, so nextStop never divides by zero.
  tabStop_ = pixels > 0 ? pixels : 80;
  updateScrollBars();
  viewport()->update();
}

int ListingEdit::lineHeight() const { return QFontMetrics(font()).lineSpacing(); }

qreal ListingEdit::columnX(int line, int column) const {
  const QFontMetricsF metrics(font());
  const int start = lineStart(line);
  qreal x = 0;
  int piece = start;
  // Each run up to a tab is measured whole and x then jumps to the next stop: for column 7 of "[T]
  // A\tTrue", "[T] A" narrower than 80 puts x at 80, and the width of "T" is added. The column
  // must lie within the line.
  for (int i = start; i < start + column; ++i) {
    if (text_[i] != u'\t') continue;
    x = nextStop(x + metrics.horizontalAdvance(text_.mid(piece, i - piece)), tabStop_);
    piece = i + 1;
  }
  return x + metrics.horizontalAdvance(text_.mid(piece, start + column - piece));
}

QPoint ListingEdit::textOrigin() const {
  return QPoint(kMargin - horizontalScrollBar()->value(),
                kMargin - verticalScrollBar()->value() * lineHeight());
}

int ListingEdit::visibleLines() const {
  // Both max guards keep at least one line in sight and avoid dividing by a zero line height.
  return std::max(1, (viewport()->height() - 2 * kMargin) / std::max(1, lineHeight()));
}

void ListingEdit::updateScrollBars() {
  const int shown = visibleLines();
  verticalScrollBar()->setPageStep(shown);
  // The last value puts the last line at the bottom: 100 lines with 10 in sight give a range of 0
  // to 90.
  verticalScrollBar()->setRange(0, std::max(0, lineCount() - shown));
  // The widest line found by indexLines sets the content width, margins included; the horizontal
  // range is what exceeds the viewport.
  const int width = static_cast<int>(std::ceil(
      columnX(widestLine_, lineEnd(widestLine_) - lineStart(widestLine_)))) + 2 * kMargin;
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(QFontMetrics(font()).averageCharWidth());
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

int ListingEdit::positionAt(QPoint point) const {
  const QPoint origin = textOrigin();
  // Only whole lines are painted: the margins above the first line on
  // screen and below the last belong to those lines, so a click always lands
  // on a line in sight (below a short listing: on the empty line after its
  // last line feed).
  const int firstShown = verticalScrollBar()->value();
  const int lastShown = std::min(lineCount() - 1, firstShown + visibleLines() - 1);
  // floor sends points above the text to a negative line, which the clamp brings up to the first
  // line in sight.
  const int line = std::clamp(
      static_cast<int>(std::floor(static_cast<double>(point.y() - origin.y()) / lineHeight())),
      firstShown, lastShown);
  const qreal x = point.x() - origin.x();
  const QFontMetricsF metrics(font());
  const int start = lineStart(line);
  const int end = lineEnd(line);
  qreal left = 0;
  for (int i = start; i < end; ++i) {
    // A point left of a character's middle picks the position before it, and past every middle the
    // line's end. A tab reaches the next stop, so with a tab from 40 to 80, x 59 gives the tab's
    // position and x 61 the one after it.
    const qreal right =
        text_[i] == u'\t' ? nextStop(left, tabStop_) : left + metrics.horizontalAdvance(text_[i]);
    if (x < (left + right) / 2) return i;
    left = right;
  }
  return end;
}

QRect ListingEdit::caretRect(int position) const {
  const int line = lineOf(position);
  const QPoint origin = textOrigin();
  // Rounded to a whole pixel; the caret is one pixel wide and one line tall.
  const int x = origin.x() + static_cast<int>(std::lround(columnX(line, position - lineStart(line))));
  return QRect(x, origin.y() + line * lineHeight(), 1, lineHeight());
}

void ListingEdit::ensureVisible(int position) {
  const int line = lineOf(position);
  QScrollBar* vertical = verticalScrollBar();
  if (line < vertical->value()) {
    vertical->setValue(line);
  } else if (line >= vertical->value() + visibleLines()) {
    vertical->setValue(line - visibleLines() + 1);
  }
  const int x = static_cast<int>(std::lround(columnX(line, position - lineStart(line))));
  QScrollBar* horizontal = horizontalScrollBar();
  // x is measured from the text's left edge, the same scale as the horizontal scroll value; room
  // leaves out both margins.
  const int room = viewport()->width() - 2 * kMargin;
  if (x < horizontal->value()) {
    horizontal->setValue(x);
  } else if (x > horizontal->value() + room) {
    horizontal->setValue(x - room);
  }
}

void ListingEdit::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  const int height = lineHeight();
  const QPoint origin = textOrigin();
  const int first = verticalScrollBar()->value();
  // Whole lines only, like the table list's rows: a line cut by the frame
  // shows after a scroll instead.
  const int last = std::min(lineCount() - 1, first + visibleLines() - 1);
  const int selFrom = std::min(anchor_, caret_);
  const int selTo = std::max(anchor_, caret_);
  const QPalette& colours = palette();

  // Draws the pieces of one line between tabs, from the text's left edge.
  auto drawLine = [&](int line, int top) {
    const int start = lineStart(line);
    const int end = lineEnd(line);
    qreal x = 0;
    int piece = start;
    // Running up to end inclusive draws the piece after the last tab, or the whole line when it
    // has no tab.
    for (int i = start; i <= end; ++i) {
      if (i < end && text_[i] != u'\t') continue;
      const QString part = text_.mid(piece, i - piece);
      painter.drawText(QPointF(origin.x() + x, top + metrics.ascent()), part);
      x += metrics.horizontalAdvance(part);
      if (i < end) x = nextStop(x, tabStop_);
      piece = i + 1;
    }
  };

  for (int line = first; line <= last; ++line) {
    const int top = origin.y() + line * height;
    painter.setPen(colours.color(QPalette::Text));
    drawLine(line, top);
    const int start = lineStart(line);
    const int end = lineEnd(line);
    const int from = std::max(selFrom, start);
    const int to = std::min(selTo, end);
    // A selection that runs on past the line feed marks it with a space's width.
    const bool throughEnd = selTo > end && selFrom <= end && end < text_.size();
    if (from >= to && !throughEnd) continue;
    // When only the line feed is selected, the band starts at the line's end.
    const qreal left = from < to ? columnX(line, from - start) : columnX(line, end - start);
    qreal right = from < to ? columnX(line, to - start) : left;
    if (throughEnd) right += metrics.horizontalAdvance(u' ');
    const QRectF band(origin.x() + left, top, right - left, height);
    painter.fillRect(band, colours.color(QPalette::Highlight));
    // Drawing the line again, clipped to the band, in the highlighted-text colour keeps the
    // selection readable; restore drops the clip before the next line.
    painter.save();
    painter.setClipRect(band);
    painter.setPen(colours.color(QPalette::HighlightedText));
    drawLine(line, top);
    painter.restore();
  }
  // The caret shows only with focus; the focus handlers repaint so it appears and disappears.
  if (hasFocus()) painter.fillRect(caretRect(caret_), colours.color(QPalette::Text));
}

void ListingEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A resize changes the lines in sight and the viewport width, which set both ranges.
  updateScrollBars();
}

void ListingEdit::mousePressEvent(QMouseEvent* event) {
  const int position = positionAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    // Shift extends from the old anchor; selecting_ lets later moves drag the selection.
    setCaret(position, event->modifiers().testFlag(Qt::ShiftModifier));
    selecting_ = true;
  } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
    // Right and middle presses collapse the selection at the click, so the release picks that
    // line.
    setCaret(position);
  }
  ensureCaretVisible();
}

void ListingEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click places the caret like the first; its
  // release is a pick of its own.
  mousePressEvent(event);
}

void ListingEdit::mouseMoveEvent(QMouseEvent* event) {
  // Moves count only while a drag begun by a left press in the view still holds the button.
  if (!selecting_ || !event->buttons().testFlag(Qt::LeftButton)) return;
  setCaret(positionAt(event->position().toPoint()), /*keepAnchor=*/true);
  ensureCaretVisible();
}

void ListingEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) selecting_ = false;
  const QPoint at = event->position().toPoint();
  // Raised on every release of any button, after the press has placed the caret; viewport pixels
  // are converted to twips.
  emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), pixelsToTwips(at.x()),
               pixelsToTwips(at.y()));
}

void ListingEdit::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    // With an empty selection the clipboard keeps what it had.
    if (caret_ != anchor_) QApplication::clipboard()->setText(selectedText());
    return;
  }
  if (event == QKeySequence::SelectAll) {
    // Setting the anchor directly and then extending sends the events once, for the whole text.
    anchor_ = 0;
    setCaret(static_cast<int>(text_.size()), /*keepAnchor=*/true);
    return;
  }
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const int line = lineOf(caret_);
  const int column = caret_ - lineStart(line);
  auto toLine = [&](int target) {
    // The column is kept but clamped to the target's end: column 20 moved onto a five-character
    // line lands on its line feed. Targets beyond the first or last line stop there.
    target = std::clamp(target, 0, lineCount() - 1);
    return std::min(lineStart(target) + column, lineEnd(target));
  };
  int position = caret_;
  switch (event->key()) {
    // Moves past either end are clamped by setCaret.
    case Qt::Key_Left: position = caret_ - 1; break;
    case Qt::Key_Right: position = caret_ + 1; break;
    case Qt::Key_Up: position = toLine(line - 1); break;
    case Qt::Key_Down: position = toLine(line + 1); break;
    case Qt::Key_PageUp: position = toLine(line - visibleLines()); break;
    case Qt::Key_PageDown: position = toLine(line + visibleLines()); break;
    case Qt::Key_Home: position = control ? 0 : lineStart(line); break;
    case Qt::Key_End: position = control ? static_cast<int>(text_.size()) : lineEnd(line); break;
    // Other keys go to the scroll area and leave caret and selection alone.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  setCaret(position, extend);
  ensureCaretVisible();
}

void ListingEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ListingEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void ListingEdit::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    indexLines();  // the widest line depends on the font
    updateScrollBars();
  }
}

void ListingViewAdapter::SetText(const std::string& text) {
  // fromStdString reads the bytes as UTF-8.
  view_->setPlainText(QString::fromStdString(text));
}

std::string ListingViewAdapter::Text() const { return view_->toPlainText().toStdString(); }

void ListingViewAdapter::UpTo(std::string_view chars, bool forward) {
  const QString set = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
  const QString& text = view_->toPlainText();
  const int end = static_cast<int>(text.size());
  int position = view_->caret();
  // Forward stops on the first character of the set at or after the caret; backward stops just
  // after the nearest one before it, so from 17 in a listing whose second line starts at 11, a
  // search back for a line feed stops at 11. Without a match, each stops at the text's end.
  if (forward) {
    while (position < end && !set.contains(text[position])) ++position;
  } else {
    while (position > 0 && !set.contains(text[position - 1])) --position;
  }
  view_->setCaret(position);
}

void ListingViewAdapter::SpanUntil(std::string_view chars) {
  const QString set = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
  const QString& text = view_->toPlainText();
  const int end = static_cast<int>(text.size());
  const int anchor = view_->caret();
  int position = anchor;
  while (position < end && !set.contains(text[position])) ++position;
  // The first call drops the anchor at the caret, the second extends to the first set character,
  // which stays outside the selection; a caret already on one gives an empty selection.
  view_->setCaret(anchor);
  view_->setCaret(position, /*keepAnchor=*/true);
}

std::string ListingViewAdapter::SelectedText() const {
  return view_->selectedText().toStdString();
}

}  // namespace azl::ui
