/*
 * Presents a ListingEdit to Qt's accessibility as a read-only, multi-line text. Each text query is
 * answered from the view's current text, caret, anchor and line index at the moment it is asked,
 * so nothing is cached here. Requests that move the caret or the selection go through the view's
 * setCaret, which sends Qt's cursor and selection events itself. Line boundaries come from the
 * view's line starts, and other boundaries fall back to Qt's default implementation.
 */
#include "windows/qt/listing_accessible.h"

#include <QScrollBar>
#include <algorithm>

#include "windows/qt/listing_view.h"

namespace azl::ui {

ListingAccessible::ListingAccessible(ListingEdit* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

ListingEdit* ListingAccessible::view() const { return static_cast<ListingEdit*>(widget()); }

void* ListingAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Qt reaches the text methods only through this cast; without it a tool would see the widget but
  // no readable text.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ListingAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = true;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString ListingAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) return view()->toPlainText();
  return QAccessibleWidget::text(kind);
}

void ListingAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // Only index 0 exists, and only while anchor and caret differ; the offsets come back ordered, so
  // anchor 12 with caret 5 reports 5 to 12.
  if (selectionIndex != 0 || selectionCount() == 0) return;
  *startOffset = std::min(view()->anchor(), view()->caret());
  *endOffset = std::max(view()->anchor(), view()->caret());
}

int ListingAccessible::selectionCount() const {
  return view()->anchor() != view()->caret() ? 1 : 0;
}

// The view has one selection: adding one replaces it.
void ListingAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void ListingAccessible::removeSelection(int selectionIndex) {
  // Setting the caret where it already is, without keepAnchor, moves the anchor onto it: the
  // selection empties and the caret stays put.
  if (selectionIndex == 0) view()->setCaret(view()->caret());
}

void ListingAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // The first call moves caret and anchor to the start, the second moves the caret alone; swapped,
  // the anchor would stay where it was. A start after the end gives a backward selection, which
  // selection() still reports ordered.
  view()->setCaret(startOffset);
  view()->setCaret(endOffset, /*keepAnchor=*/true);
}

int ListingAccessible::cursorPosition() const { return view()->caret(); }

void ListingAccessible::setCursorPosition(int position) {
  view()->setCaret(position);
  view()->ensureVisible(view()->caret());
}

QString ListingAccessible::text(int startOffset, int endOffset) const {
  const QString& text = view()->toPlainText();
  const int from = std::clamp(startOffset, 0, static_cast<int>(text.size()));
  // Clamping the end to at least from keeps the length non-negative: offsets 5 to 2 on a
  // ten-character text give an empty string.
  const int to = std::clamp(endOffset, from, static_cast<int>(text.size()));
  return text.mid(from, to - from);
}

QString ListingAccessible::line(int line, int* startOffset, int* endOffset) const {
  if (line < 0 || line >= view()->lineCount()) {
    *startOffset = *endOffset = -1;
    return QString();
  }
  *startOffset = view()->lineStart(line);
  *endOffset = line + 1 < view()->lineCount() ? view()->lineStart(line + 1) : characterCount();
  return text(*startOffset, *endOffset);
}

QString ListingAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                            int* startOffset, int* endOffset) const {
  if (boundary != QAccessible::LineBoundary) {
    return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
  }
  // An offset on the first line asks for line -1 and so gets the empty answer from line().
  return line(view()->lineOf(std::clamp(offset, 0, characterCount())) - 1, startOffset, endOffset);
}

QString ListingAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int* startOffset, int* endOffset) const {
  if (boundary != QAccessible::LineBoundary) {
    return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
  }
  return line(view()->lineOf(std::clamp(offset, 0, characterCount())) + 1, startOffset, endOffset);
}

QString ListingAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* startOffset, int* endOffset) const {
  if (boundary != QAccessible::LineBoundary) {
    return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
  }
  return line(view()->lineOf(std::clamp(offset, 0, characterCount())), startOffset, endOffset);
}

int ListingAccessible::characterCount() const {
  return static_cast<int>(view()->toPlainText().size());
}

QRect ListingAccessible::characterRect(int offset) const {
  if (offset < 0 || offset >= characterCount()) return QRect();
  const QRect at = view()->caretRect(offset);
  const QRect next = view()->caretRect(offset + 1);
  // A line feed, or a tab, reaches to the next position on its line, or a
  // space's width at the line's end.
  const int width = next.top() == at.top() && next.left() > at.left()
                        ? next.left() - at.left()
                        : view()->fontMetrics().horizontalAdvance(u' ');
  // caretRect is in viewport coordinates, hence the mapping to the screen.
  return QRect(view()->viewport()->mapToGlobal(at.topLeft()), QSize(width, at.height()));
}

int ListingAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint at = view()->viewport()->mapFromGlobal(point);
  // Points outside the viewport give -1; for a point inside, positionAt clamps to a line in sight.
  if (!view()->viewport()->rect().contains(at)) return -1;
  return view()->positionAt(at);
}

void ListingAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
  view()->ensureVisible(std::clamp(startIndex, 0, characterCount()));
}

// The listing has one look throughout: no attribute differs anywhere.
QString ListingAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return QString();
}

namespace {
QAccessibleInterface* listingFactory(const QString& className, QObject* object) {
  // Answers only for an object that is a ListingEdit asked under its exact class name; nullptr
  // leaves any other object to Qt's other factories.
  if (auto* view = qobject_cast<ListingEdit*>(object);
      view != nullptr && className == QLatin1String(ListingEdit::staticMetaObject.className())) {
    return new ListingAccessible(view);
  }
  return nullptr;
}
}  // namespace

void installListingAccessibility() {
  // The function-local static runs its initializer once, so each later view calling this adds no
  // second factory.
  static const bool installed = [] {
    QAccessible::installFactory(listingFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace azl::ui
