// A byte string kept inside the object up to kInline bytes, on the heap
// beyond: for the many short values (an index entry's key, a few to a few
// dozen bytes) that a tree of 100,000 entries would otherwise allocate one
// by one, and free one by one.
//
// It offers the part of std::vector<std::uint8_t>'s interface its users
// need, with pointers as iterators (so it converts to Bytes). Invariant:
// data_ points at inline_ while capacity_ == kInline, else at a heap block
// of capacity_ bytes that the object owns.
#ifndef AZLEDIT_DBENGINE_BASE_SMALL_BYTES_H_
#define AZLEDIT_DBENGINE_BASE_SMALL_BYTES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace azl::jet {

class SmallBytes {
 public:
  static constexpr std::size_t kInline = 40;

  SmallBytes() = default;
  SmallBytes(const std::uint8_t* data, std::size_t size) { Append(data, size); }
  SmallBytes(std::initializer_list<std::uint8_t> bytes) : SmallBytes(bytes.begin(), bytes.size()) {}
  SmallBytes(const std::vector<std::uint8_t>& bytes) : SmallBytes(bytes.data(), bytes.size()) {}
  SmallBytes(const SmallBytes& other) : SmallBytes(other.data_, other.size_) {}
  SmallBytes(SmallBytes&& other) noexcept { Take(other); }
  SmallBytes& operator=(const SmallBytes& other) {
    if (this != &other) {
      size_ = 0;
      Append(other.data_, other.size_);
    }
    return *this;
  }
  SmallBytes& operator=(SmallBytes&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~SmallBytes() { Release(); }

  const std::uint8_t* data() const { return data_; }
  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::uint8_t* begin() { return data_; }
  std::uint8_t* end() { return data_ + size_; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  std::uint8_t& operator[](std::size_t i) { return data_[i]; }

  void clear() { size_ = 0; }
  void reserve(std::size_t n) {
    if (n > capacity_) Grow(n);
  }
  void push_back(std::uint8_t b) { Append(&b, 1); }
  void Append(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return;
    reserve(size_ + n);
    std::memmove(data_ + size_, bytes, n);
    size_ += static_cast<std::uint32_t>(n);
  }
  // Replaces the bytes with the `na` at `a`, then the `nb` at `b` (neither
  // within this string): an index entry's key is its page's prefix, then
  // its own bytes.
  void AssignJoined(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                    std::size_t nb) {
    size_ = 0;
    reserve(na + nb);
    CopyShort(data_, a, na);
    CopyShort(data_ + na, b, nb);
    size_ = static_cast<std::uint32_t>(na + nb);
  }
  void assign(std::size_t n, std::uint8_t value) {
    size_ = 0;
    reserve(n);
    std::fill_n(data_, n, value);
    size_ = static_cast<std::uint32_t>(n);
  }
  void resize(std::size_t n) {
    reserve(n);
    if (n > size_) std::fill(data_ + size_, data_ + n, std::uint8_t{0});
    size_ = static_cast<std::uint32_t>(n);
  }
  // Inserts [first, last), which must not lie within this string, before `at`.
  const std::uint8_t* insert(const std::uint8_t* at, const std::uint8_t* first,
                             const std::uint8_t* last) {
    const std::size_t where = static_cast<std::size_t>(at - data_);
    const std::size_t n = static_cast<std::size_t>(last - first);
    reserve(size_ + n);
    std::memmove(data_ + where + n, data_ + where, size_ - where);
    if (n != 0) std::memcpy(data_ + where, first, n);
    size_ += static_cast<std::uint32_t>(n);
    return data_ + where;
  }
  const std::uint8_t* insert(const std::uint8_t* at, std::initializer_list<std::uint8_t> bytes) {
    return insert(at, bytes.begin(), bytes.end());
  }

  friend bool operator==(const SmallBytes& a, const SmallBytes& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }

 private:
  void Grow(std::size_t n) {
    const std::size_t capacity = std::max<std::size_t>(n, 2 * std::size_t{capacity_});
    auto* heap = new std::uint8_t[capacity];
    if (size_ != 0) std::memcpy(heap, data_, size_);
    Release();
    data_ = heap;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void Release() {
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
    capacity_ = kInline;
  }
  // Copies the few bytes of a key in pieces of fixed size, each a move or
  // two, where a copy of any length would be a call.
  static void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    for (; n >= 8; n -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
    if ((n & 4) != 0) {
      std::memcpy(to, from, 4);
      to += 4;
      from += 4;
    }
    if ((n & 2) != 0) {
      std::memcpy(to, from, 2);
      to += 2;
      from += 2;
    }
    if ((n & 1) != 0) *to = *from;
  }
  // REQUIRES: this holds no heap block.
  void Take(SmallBytes& other) {
    size_ = other.size_;
    if (other.data_ == other.inline_) {
      // The whole inline block, whatever its size: a copy of fixed length
      // is a few moves, where one of the key's length is a call; a tree's
      // entries are moved as it grows and as it is merged.
      std::memcpy(inline_, other.inline_, kInline);
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_;
      other.capacity_ = kInline;
    }
    other.size_ = 0;
  }

  std::uint8_t* data_ = inline_;
  // 32 bits each: a key is far shorter, and a tree holds many of them.
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  std::uint8_t inline_[kInline];
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_BASE_SMALL_BYTES_H_
