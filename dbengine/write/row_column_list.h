// The columns of one row that a change touches.
#ifndef AZLEDIT_DBENGINE_WRITE_ROW_COLUMN_LIST_H_
#define AZLEDIT_DBENGINE_WRITE_ROW_COLUMN_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "dbengine/format/table_def.h"

namespace azl::jet {

// The chosen columns of one row that hold "": a few in nearly every row,
// kept inside the row's entry, which stays small (a table may have 100,000
// rows to change), so a walk allocates nothing per row; a row with more
// keeps them all in one array of its own.
class RowColumnList {
 public:
  RowColumnList() = default;
  RowColumnList(std::initializer_list<const ColumnDef*> columns) {
    for (const ColumnDef* c : columns) push_back(c);
  }
  RowColumnList(const RowColumnList& other) {
    for (const ColumnDef* c : other) push_back(c);
  }
  RowColumnList(RowColumnList&& other) noexcept { *this = std::move(other); }
  RowColumnList& operator=(const RowColumnList& other) {
    if (this != &other) *this = RowColumnList(other);
    return *this;
  }
  RowColumnList& operator=(RowColumnList&& other) noexcept {
    if (this == &other) return *this;
    Release();
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (on_heap()) {
      heap_ = other.heap_;
    } else {
      std::copy(other.inline_, other.inline_ + size_, inline_);
    }
    other.size_ = 0;
    other.capacity_ = kInline;
    return *this;
  }
  ~RowColumnList() { Release(); }

  void push_back(const ColumnDef* column) {
    if (size_ == capacity_) Grow();
    (on_heap() ? heap_ : inline_)[size_++] = column;
  }
  const ColumnDef* const* begin() const { return on_heap() ? heap_ : inline_; }
  const ColumnDef* const* end() const { return begin() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::span<const ColumnDef* const>() const { return {begin(), size_}; }

 private:
  static constexpr std::uint32_t kInline = 3;
  bool on_heap() const { return capacity_ > kInline; }
  void Grow() {
    const std::uint32_t capacity = capacity_ * 2;
    auto* grown = new const ColumnDef*[capacity];
    std::copy(begin(), end(), grown);
    Release();
    heap_ = grown;
    capacity_ = capacity;
  }
  void Release() {
    if (on_heap()) delete[] heap_;
    capacity_ = kInline;
  }

  union {
    const ColumnDef* inline_[kInline];
    const ColumnDef** heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_ROW_COLUMN_LIST_H_
