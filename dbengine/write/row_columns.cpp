/*
 * Holds a set of (slot, column) pairs as sorted unique keys, and answers lookups through a row
 * index built from them on first use. Add keeps keys_ sorted and drops the index, and the next Row
 * call rebuilds it through IndexRows. Has and HasRow both go through Row, while CountRows scans
 * keys_ directly.
 */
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
  // A built index would miss the new key, so Add empties it; an empty row_start_ is what marks the
  // index unbuilt.
  if (!row_start_.empty()) {
    page_rows_.clear();
    pages_.clear();
    row_start_.clear();
  }
  const std::uint64_t key = Key(slot, column);
  if (keys_.empty() || keys_.back() < key) {
    keys_.push_back(key);
    return;
  }
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
  // lower_bound finds the key's place, and an equal key already there is left alone, so each pair
  // is kept once.
  if (*at != key) keys_.insert(at, key);
}

void RowColumns::IndexRows() const {
  // A key is the slot shifted left by 16, the slot the page shifted left by 8.
  page_rows_.assign(static_cast<std::size_t>(keys_.back() >> 24) + 1, 0);
  row_start_.reserve(keys_.size() + 1);
  std::uint64_t last_slot = ~std::uint64_t{0};
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const std::uint64_t slot = keys_[i] >> 16;
    if (slot == last_slot) continue;
    last_slot = slot;
    const auto page = static_cast<std::size_t>(slot >> 8);
    if (page_rows_[page] == 0) {
      pages_.emplace_back();
      // Stored one-based so that 0 can mean the page has no PageRows.
      page_rows_[page] = static_cast<std::uint32_t>(pages_.size());
    }
    const unsigned row = static_cast<unsigned>(slot & 0xFF);
    pages_[page_rows_[page] - 1].present[row / 64] |= std::uint64_t{1} << (row % 64);
    // For slots 0x0102 (columns 1 and 3) and 0x0205, row_start_ becomes 0, 2, then 3 from the
    // final push.
    row_start_.push_back(static_cast<std::uint32_t>(i));
  }
  row_start_.push_back(static_cast<std::uint32_t>(keys_.size()));
  // Pages were met in ascending order, so their rows' ranks follow on.
  std::uint32_t rank = 0;
  for (PageRows& p : pages_) {
    for (int w = 0; w < 4; ++w) {
      p.first[w] = rank;
      rank += BitsSet(p.present[w]);
    }
  }
}

bool RowColumns::Has(std::uint32_t slot, std::uint16_t column) const {
  return HasColumn(Row(slot), column);
}

bool RowColumns::HasRow(std::uint32_t slot) const {
  return !Row(slot).empty();
}

std::size_t RowColumns::CountRows(const std::vector<std::uint16_t>& columns) const {
  std::size_t rows = 0;
  std::uint64_t counted = ~std::uint64_t{0};  // the slot counted last
  for (std::uint64_t key : keys_) {
    const std::uint64_t slot = key >> 16;
    // Sorted keys keep a slot's pairs adjacent, so one match counts the row and its remaining
    // pairs are skipped.
    if (slot == counted) continue;
    const auto column = static_cast<std::uint16_t>(key & 0xFFFF);
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      ++rows;
      counted = slot;
    }
  }
  return rows;
}

}  // namespace azl::jet
