#include "windows/listing_view.h"

#include <QMouseEvent>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "windows/twips.h"

namespace azl::ui {
namespace {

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

// A QTextDocument ends each line with a paragraph separator where the text
// had a line feed; a set that holds the line feed holds those too.
bool inSet(QChar c, const QString& set) {
  if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return set.contains(c);
}

}  // namespace

ListingEdit::ListingEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Read-only, but the caret shows and moves, as in an editor.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A context menu would take the right button's release away from the
  // view, and that release picks a field.
  setContextMenuPolicy(Qt::NoContextMenu);
  viewport()->installEventFilter(this);
}

bool ListingEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport()) return QPlainTextEdit::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton || mouse->button() == Qt::MiddleButton) {
      // Qt moves the caret only for the left button.
      setTextCursor(cursorForPosition(mouse->position().toPoint()));
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    // The default handling finishes the selection first; only then does the
    // pick read it. The filter is out of the way while the event is
    // delivered again, and the original is consumed.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    const int button = buttonCode(mouse->button());
    const int shift = shiftCode(mouse->modifiers());
    viewport()->removeEventFilter(this);
    QCoreApplication::sendEvent(viewport(), event);
    viewport()->installEventFilter(this);
    emit mouseUp(button, shift, pixelsToTwips(at.x()), pixelsToTwips(at.y()));
    return true;
  }
  return false;
}

void ListingViewAdapter::SetText(const std::string& text) {
  view_->setPlainText(QString::fromStdString(text));
}

std::string ListingViewAdapter::Text() const {
  return view_->toPlainText().toStdString();
}

void ListingViewAdapter::UpTo(std::string_view chars, bool forward) {
  const QString set = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
  const QTextDocument* document = view_->document();
  // characterCount() counts the separator after the last block, which is
  // not part of the text.
  const int end = document->characterCount() - 1;
  QTextCursor cursor = view_->textCursor();
  int position = cursor.position();
  if (forward) {
    while (position < end && !inSet(document->characterAt(position), set)) ++position;
  } else {
    while (position > 0 && !inSet(document->characterAt(position - 1), set)) --position;
  }
  cursor.setPosition(position);
  view_->setTextCursor(cursor);
}

void ListingViewAdapter::SpanUntil(std::string_view chars) {
  const QString set = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
  const QTextDocument* document = view_->document();
  const int end = document->characterCount() - 1;
  QTextCursor cursor = view_->textCursor();
  const int anchor = cursor.position();
  int position = anchor;
  while (position < end && !inSet(document->characterAt(position), set)) ++position;
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  view_->setTextCursor(cursor);
}

std::string ListingViewAdapter::SelectedText() const {
  QString text = view_->textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text.toStdString();
}

}  // namespace azl::ui
