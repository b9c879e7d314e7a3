#include "windows/list_box_adapter.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>

namespace azl::ui {

void ListBoxAdapter::Clear() {
  const QSignalBlocker quiet(list_);
  list_->clear();
}

void ListBoxAdapter::AddItem(const std::string& text) {
  const QSignalBlocker quiet(list_);
  list_->addItem(QString::fromStdString(text));
}

int ListBoxAdapter::Count() const { return list_->count(); }

bool ListBoxAdapter::Selected(int index) const {
  const QListWidgetItem* item = list_->item(index);
  return item != nullptr && item->isSelected();
}

void ListBoxAdapter::SetSelected(int index, bool selected) {
  const QModelIndex modelIndex = list_->model()->index(index, 0);
  QItemSelectionModel* selection = list_->selectionModel();
  if (selected) {
    // Selecting an item also makes it the current one, the item whose text
    // CurrentText returns; one call so the handler sees both at once.
    selection->setCurrentIndex(modelIndex, QItemSelectionModel::Select);
  } else {
    selection->select(modelIndex, QItemSelectionModel::Deselect);
  }
}

std::string ListBoxAdapter::CurrentText() const {
  const QListWidgetItem* item = list_->currentItem();
  return item != nullptr ? item->text().toStdString() : std::string();
}

}  // namespace azl::ui
