// The table list Lbx: a list widget that shows it has the focus even when it
// holds no table. (Qt marks the focus on the current row; an empty list has
// none, and would take the focus unseen. The system's list box draws its
// focus rectangle on the first row's place then, and so does this one.)
#ifndef AZLEDIT_WINDOWS_QT_TABLE_LIST_H_
#define AZLEDIT_WINDOWS_QT_TABLE_LIST_H_

#include <QListWidget>

namespace azl::ui {

class TableList final : public QListWidget {
  Q_OBJECT

 public:
  using QListWidget::QListWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_TABLE_LIST_H_
