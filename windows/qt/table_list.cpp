#include "windows/qt/table_list.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace azl::ui {

void TableList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (!hasFocus() || currentItem() != nullptr) return;
  QPainter painter(viewport());
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = QRect(0, 0, viewport()->width(), fontMetrics().height() + 2);
  focus.state |= QStyle::State_KeyboardFocusChange;
  focus.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

}  // namespace azl::ui
