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
  page_start_.clear();
  const std::uint64_t key = Key(slot, column);
  if (keys_.empty() || keys_.back() < key) {
    keys_.push_back(key);
    return;
  }
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (*at != key) keys_.insert(at, key);
}

std::span<const std::uint64_t> RowColumns::PageKeys(std::uint32_t slot) const {
  if (keys_.empty()) return {};
  // A slot is the page number shifted left by 8, and the row number.
  const std::uint32_t page = slot >> 8;
  if (page_start_.empty()) {
    const std::uint32_t last_page = static_cast<std::uint32_t>(keys_.back() >> 24);
    page_start_.assign(static_cast<std::size_t>(last_page) + 2, 0);
    std::size_t i = 0;
    for (std::uint32_t p = 0; p <= last_page + 1; ++p) {
      while (i < keys_.size() && (keys_[i] >> 24) < p) ++i;
      page_start_[p] = static_cast<std::uint32_t>(i);
    }
  }
  if (page + 1 >= page_start_.size()) return {};
  return std::span<const std::uint64_t>(keys_).subspan(
      page_start_[page], page_start_[page + 1] - page_start_[page]);
}

bool RowColumns::Has(std::uint32_t slot, std::uint16_t column) const {
  const auto keys = PageKeys(slot);
  return std::binary_search(keys.begin(), keys.end(), Key(slot, column));
}

std::span<const std::uint64_t> RowColumns::Row(std::uint32_t slot) const {
  const auto keys = PageKeys(slot);
  const auto first = std::lower_bound(keys.begin(), keys.end(), Key(slot, 0));
  auto last = first;
  while (last != keys.end() && (*last >> 16) == slot) ++last;
  return {first, last};
}

bool RowColumns::HasRow(std::uint32_t slot) const {
  return !Row(slot).empty();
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
