#include "windows/qt/list_box_adapter.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

namespace azl::ui {
namespace {
// Ranges a selection may hold before they are merged; a run's deselect and
// reselect of one table within a merged run makes three.
constexpr qsizetype kMaxRanges = 8;
}  // namespace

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
  mergeRanges();
}

void ListBoxAdapter::mergeRanges() {
  QItemSelectionModel* model = list_->selectionModel();
  const QItemSelection ranges = model->selection();
  if (ranges.size() <= kMaxRanges) return;
  const int count = list_->count();
  std::vector<char> selected(static_cast<std::size_t>(count), 0);
  for (const QItemSelectionRange& range : ranges) {
    for (int row = std::max(range.top(), 0); row <= range.bottom() && row < count; ++row) {
      selected[static_cast<std::size_t>(row)] = 1;
    }
  }
  QItemSelection merged;
  for (int row = 0; row < count; ++row) {
    if (!selected[static_cast<std::size_t>(row)]) continue;
    int last = row;
    while (last + 1 < count && selected[static_cast<std::size_t>(last + 1)]) ++last;
    merged.select(list_->model()->index(row, 0), list_->model()->index(last, 0));
    row = last;
  }
  // The same items stay selected: nothing to tell the view or the handler.
  const QSignalBlocker quiet(model);
  model->select(merged, QItemSelectionModel::ClearAndSelect);
}

std::string ListBoxAdapter::CurrentText() const {
  const QListWidgetItem* item = list_->currentItem();
  return item != nullptr ? item->text().toStdString() : std::string();
}

}  // namespace azl::ui
