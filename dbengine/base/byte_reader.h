// A bounds-checked cursor over bytes we do not trust.
//
// Reads consume from the front. The first read that would pass the end sets a
// sticky failure: that read and every later one return 0 (or an empty span)
// and the offset stays where the failure happened, so a parser can make a
// straight run of reads and check once:
//
//   ByteReader r(bytes);
//   auto type = r.U8(); auto len = r.U16();
//   if (!r) return Corrupt(...);
#ifndef AZLEDIT_DBENGINE_BASE_BYTE_READER_H_
#define AZLEDIT_DBENGINE_BASE_BYTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "dbengine/base/coding.h"

namespace azl::jet {

using Bytes = std::span<const std::uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

  explicit operator bool() const { return ok_; }
  bool ok() const { return ok_; }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }

  std::uint8_t U8() { return Take(1) ? Load8(at_) : 0; }
  std::uint16_t U16() { return Take(2) ? Load16(at_) : 0; }
  std::uint32_t U24() { return Take(3) ? Load24(at_) : 0; }
  std::uint32_t U32() { return Take(4) ? Load32(at_) : 0; }

  // The next n bytes, or an empty span (and failure) if fewer remain.
  Bytes Span(std::size_t n) { return Take(n) ? Bytes(at_, n) : Bytes(); }

  void Skip(std::size_t n) { Take(n); }

  // Moves to an absolute offset; past the end is a failure.
  void Seek(std::size_t offset) {
    if (!ok_) return;
    if (offset > bytes_.size()) {
      ok_ = false;
      return;
    }
    offset_ = offset;
  }

 private:
  bool Take(std::size_t n) {
    if (!ok_ || n > bytes_.size() - offset_) {
      ok_ = false;
      return false;
    }
    at_ = bytes_.data() + offset_;
    offset_ += n;
    return true;
  }

  Bytes bytes_;
  std::size_t offset_ = 0;
  const std::uint8_t* at_ = nullptr;
  bool ok_ = true;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_BASE_BYTE_READER_H_
