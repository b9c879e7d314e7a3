// The listing view as accessibility tools see it: a read-only, multi-line
// text whose characters, lines, caret and selection a screen reader can
// read and move, through Qt's accessibility text interface. The view paints
// its text itself (listing_view.h), so Qt knows nothing of the text unless
// told: this interface reads it from the view on request, line by line from
// the view's own index of line starts, and costs nothing while no tool
// listens.
#ifndef AZLEDIT_WINDOWS_QT_LISTING_ACCESSIBLE_H_
#define AZLEDIT_WINDOWS_QT_LISTING_ACCESSIBLE_H_

#include <QAccessibleWidget>

namespace azl::ui {

class ListingEdit;

class ListingAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ListingAccessible(ListingEdit* view);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text kind) const override;

  // QAccessibleTextInterface; offsets are the view's positions.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  // Lines come from the view's index (a line with its line feed); other
  // boundaries as Qt finds them.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;  // in screen coordinates
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  ListingEdit* view() const;
  // The line from its start to the next line's start, and where it lies.
  QString line(int line, int* startOffset, int* endOffset) const;
};

// Installed once, by the first listing view: Qt asks it for the interface
// of every object, and it answers for listing views alone.
void installListingAccessibility();

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_LISTING_ACCESSIBLE_H_
