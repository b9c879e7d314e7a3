#include "dbengine/write/row_columns.h"

#include <algorithm>

namespace azl::jet {

RowColumns::RowColumns(
    std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint16_t>>> rows) {
  for (const auto& [slot, columns] : rows) {
    for (std::uint16_t c : columns) Add(slot, c);
  }
}

void RowColumns::Add(std::uint32_t slot, std::uint16_t column) {
  const std::uint64_t key = Key(slot, column);
  if (keys_.empty() || keys_.back() < key) {
    keys_.push_back(key);
    return;
  }
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (*at != key) keys_.insert(at, key);
}

bool RowColumns::Has(std::uint32_t slot, std::uint16_t column) const {
  return std::binary_search(keys_.begin(), keys_.end(), Key(slot, column));
}

std::span<const std::uint64_t> RowColumns::Row(std::uint32_t slot) const {
  const auto first = std::lower_bound(keys_.begin(), keys_.end(), Key(slot, 0));
  auto last = first;
  while (last != keys_.end() && (*last >> 16) == slot) ++last;
  return {first, last};
}

bool RowColumns::HasRow(std::uint32_t slot) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), Key(slot, 0));
  return it != keys_.end() && (*it >> 16) == slot;
}

std::size_t RowColumns::CountRows(const std::vector<std::uint16_t>& columns) const {
  std::size_t rows = 0;
  for (std::size_t i = 0; i < keys_.size();) {
    const std::uint64_t slot = keys_[i] >> 16;
    bool any = false;
    for (; i < keys_.size() && (keys_[i] >> 16) == slot; ++i) {
      any = any || std::find(columns.begin(), columns.end(),
                             static_cast<std::uint16_t>(keys_[i] & 0xFFFF)) != columns.end();
    }
    rows += any ? 1 : 0;
  }
  return rows;
}

}  // namespace azl::jet
