/*
 * Reads long values starting from the 12-byte header kept in a row. The header's kind decides
 * where the bytes are: right after the header, in one long-value row, or in a chain of rows that
 * each begin with a pointer to the next row. ReadLongValue gathers the whole value and records,
 * for each piece, the page position that holds that range of bytes. ReadLongValueStart reads only
 * up to a given count, and only from the first place bytes are found. Both reject a length larger
 * than the file, and both read rows only through ReadLvalRow, which refuses rows on pages whose
 * owner is not the long-value owner.
 */
#include "dbengine/format/long_value.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

// The low 30 bits of the first word are the length; the top two bits of byte 3 are the kind. So
// the word 0x80000003 decodes as length 3 and kind 0x80.
constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
constexpr std::size_t kChainPointerSize = 4;

// ReadRowAt checks the row pointer itself. The owner check here also rejects a sound row that sits
// on some other table's data page, and the error points at the page's owner field.
Result<RowData> ReadLvalRow(PageSource& pages, RowPointer where) {
  auto row = ReadRowAt(pages, where, "long value");
  if (!row.ok()) return row;
  if (PageOwner(*row->image) != kLvalOwner) {
    return Corrupt(where.page.value(), kDataPageOwner, "long value page (not a long-value page)");
  }
  return row;
}

}  // namespace

// Masking with 0xC0 keeps only the two kind bits. The other bits of byte 3 belong to the length,
// so they never leak into the kind. A stored 0xC0 decodes as a kind that neither reader accepts.
LongValueHeader LongValueHeader::Decode(Bytes header) {
  assert(header.size() >= kLongValueHeaderSize);
  LongValueHeader h;
  const std::uint32_t word = Load32(header.data());
  h.length = word & kLengthMask;
  h.kind = static_cast<std::uint8_t>((word >> 24) & 0xC0);
  h.first = RowPointer::Decode(Load32(header.data() + 4));
  h.stamp = Load32(header.data() + 8);
  return h;
}

// Each kind sets only bits 0xC0 of the top byte, so shifting it up 24 bits leaves the 30 length
// bits untouched. The stamp is written back exactly as it is held.
std::array<std::uint8_t, kLongValueHeaderSize> LongValueHeader::Encode() const {
  assert(length <= kLengthMask);
  assert(kind == kLongValueInline || kind == kLongValueSingleRow || kind == kLongValueChain);
  std::array<std::uint8_t, kLongValueHeaderSize> h{};
  Store32(h.data(), (length & kLengthMask) | (static_cast<std::uint32_t>(kind) << 24));
  Store32(h.data() + 4, first.Encode());
  Store32(h.data() + 8, stamp);
  return h;
}

Result<LongValue> ReadLongValue(PageSource& pages, Bytes column, PageNo page, RowNo row,
                                std::size_t column_page_offset) {
  if (column.size() < kLongValueHeaderSize) {
    return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset),
                   "long value header");
  }
  LongValue v;
  v.header = LongValueHeader::Decode(column);
  const std::size_t length = v.header.length;
  // No value can be larger than the file that holds it.
  if (length > static_cast<std::uint64_t>(pages.page_count()) * pages.page_size()) {
    return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset),
                   "long value length");
  }

  // The kind picks one of three layouts. Any other bit pattern is damage and is reported at the
  // byte that holds the kind.
  switch (v.header.kind) {
    case kLongValueInline: {
      // The column must hold the whole value. Its single piece starts just past the header, so a
      // column at page offset 100 gives a piece at 112 that covers blob bytes [0, length).
      if (column.size() < kLongValueHeaderSize + length) {
        return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset),
                       "inline long value (longer than its column)");
      }
      Bytes data = column.subspan(kLongValueHeaderSize, length);
      v.bytes.assign(data.begin(), data.end());
      v.pieces.push_back({page, row, column_page_offset + kLongValueHeaderSize, 0, length});
      return v;
    }
    case kLongValueSingleRow: {
      auto r = ReadLvalRow(pages, v.header.first);
      if (!r.ok()) return r.status();
      // The row may be longer than the value. Only the first `length` bytes are taken, and the
      // row's own offset and number describe the piece.
      if (r->location.length < length) {
        return Corrupt(v.header.first.page.value(), r->location.offset,
                       "long value row (shorter than the value)");
      }
      Bytes data = r->bytes().first(length);
      v.bytes.assign(data.begin(), data.end());
      v.pieces.push_back({r->location.page, r->location.row, r->location.offset, 0, length});
      return v;
    }
    case kLongValueChain: {
      // Each row visited is keyed by its encoded pointer. A chain that comes back to any earlier
      // row is reported as a loop instead of being read forever.
      std::set<std::uint32_t> seen;  // RowPointer::Encode()
      RowPointer at = v.header.first;
      v.bytes.reserve(length);
      // The loop ends as soon as `length` bytes are gathered, so a later pointer is never
      // followed. A zero length reads no row at all, even when the first pointer is null.
      while (v.bytes.size() < length) {
        if (at.is_null()) {
          return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset),
                         "long value chain (ends early)");
        }
        if (!seen.insert(at.Encode()).second) {
          return Corrupt(at.page.value(), -1, "long value chain (loop)");
        }
        auto r = ReadLvalRow(pages, at);
        if (!r.ok()) return r.status();
        Bytes bytes = r->bytes();
        if (bytes.size() < kChainPointerSize) {
          return Corrupt(at.page.value(), r->location.offset, "long value chain row");
        }
        const RowPointer next = RowPointer::Decode(Load32(bytes.data()));
        // Take the smaller of what the row holds after its pointer and what is still missing. For
        // example, length 7 with 5 bytes gathered and a 4-byte chunk gives take = 2, and the extra
        // 2 bytes are ignored.
        const std::size_t take = std::min(bytes.size() - kChainPointerSize, length - v.bytes.size());
        const std::size_t begin = v.bytes.size();
        v.bytes.insert(v.bytes.end(), bytes.begin() + kChainPointerSize,
                       bytes.begin() + static_cast<std::ptrdiff_t>(kChainPointerSize + take));
        // The piece's page offset skips the 4-byte pointer. Its blob range continues where the
        // previous piece ended, so the pieces together cover [0, length) with no gaps.
        v.pieces.push_back({r->location.page, r->location.row,
                            r->location.offset + kChainPointerSize, begin, begin + take});
        at = next;
      }
      if (v.bytes.size() < length) {
        return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset),
                       "long value chain (ends early)");
      }
      return v;
    }
    default:
      // Plus 3 is the header byte that carries the kind bits.
      return Corrupt(page.value(), static_cast<std::int64_t>(column_page_offset + 3),
                     "long value kind");
  }
}

Result<std::vector<std::uint8_t>> ReadLongValueStart(PageSource& pages, Bytes column,
                                                     PageNo page,
                                                     std::size_t column_page_offset,
                                                     std::size_t max_bytes) {
  const auto at_column = static_cast<std::int64_t>(column_page_offset);
  if (column.size() < kLongValueHeaderSize) {
    return Corrupt(page.value(), at_column, "long value header");
  }
  const LongValueHeader header = LongValueHeader::Decode(column);
  if (header.length > static_cast<std::uint64_t>(pages.page_count()) * pages.page_size()) {
    return Corrupt(page.value(), at_column, "long value length");
  }
  // want is the smaller of the length and max_bytes. A 5000-byte value read with max_bytes 16
  // copies 16 bytes.
  const std::size_t want = std::min<std::size_t>(header.length, max_bytes);
  Bytes data;
  RowData row;  // keeps the page of a row-held value alive while data points into it
  switch (header.kind) {
    case kLongValueInline:
      // The check uses the full length, not want. A column too short for the whole value is damage
      // even when fewer bytes are asked for.
      if (column.size() < kLongValueHeaderSize + header.length) {
        return Corrupt(page.value(), at_column, "inline long value (longer than its column)");
      }
      data = column.subspan(kLongValueHeaderSize, want);
      break;
    case kLongValueSingleRow: {
      auto r = ReadLvalRow(pages, header.first);
      if (!r.ok()) return r.status();
      row = std::move(*r);
      if (row.location.length < header.length) {
        return Corrupt(header.first.page.value(), row.location.offset,
                       "long value row (shorter than the value)");
      }
      data = row.bytes().first(want);
      break;
    }
    case kLongValueChain: {
      // An empty chain returns no bytes without reading any row, so its null first pointer is not
      // treated as damage here.
      if (header.length == 0) break;
      if (header.first.is_null()) {
        return Corrupt(page.value(), at_column, "long value chain (ends early)");
      }
      auto r = ReadLvalRow(pages, header.first);
      if (!r.ok()) return r.status();
      row = std::move(*r);
      Bytes bytes = row.bytes();
      if (bytes.size() < kChainPointerSize) {
        return Corrupt(header.first.page.value(), row.location.offset, "long value chain row");
      }
      bytes = bytes.subspan(kChainPointerSize);
      // Only the first row's chunk is read. If that chunk is shorter than want, fewer bytes come
      // back, and later rows are never checked.
      data = bytes.first(std::min(want, bytes.size()));
      break;
    }
    default:
      return Corrupt(page.value(), at_column + 3, "long value kind");
  }
  // The bytes are copied out while `row` still keeps the page alive, because `data` may point into
  // that page.
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace azl::jet
