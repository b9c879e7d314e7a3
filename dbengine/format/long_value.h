// Long values (memo, OLE, and the catalog's property blobs).
//
// A row holds a 12-byte header for the value:
//   OFFSET  SIZE  MEANING
//   0       4     low 30 bits: total length; byte 3's top bits: kind
//                 0x80 inline, 0x40 one long-value row, 0x00 a chain
//   4       4     row pointer of the first long-value row (0 when inline)
//   8       4     multi-page stamp (Jet 4 chains: equals bytes 8..11 of
//                 the chain's first page); 0 otherwise
// Inline values follow the header in the row. A chain's rows each start with
// the 4-byte pointer to the next row (0 on the last), then a chunk of data.
// Long-value rows live on data pages whose owner field is "LVAL".
#ifndef AZLEDIT_DBENGINE_FORMAT_LONG_VALUE_H_
#define AZLEDIT_DBENGINE_FORMAT_LONG_VALUE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

inline constexpr std::size_t kLongValueHeaderSize = 12;
inline constexpr std::uint8_t kLongValueInline = 0x80;
inline constexpr std::uint8_t kLongValueSingleRow = 0x40;
inline constexpr std::uint8_t kLongValueChain = 0x00;

struct LongValueHeader {
  std::uint32_t length = 0;  // bytes of the value
  std::uint8_t kind = 0;     // kLongValueInline / SingleRow / Chain
  RowPointer first;
  std::uint32_t stamp = 0;

  // REQUIRES: header.size() >= kLongValueHeaderSize.
  static LongValueHeader Decode(Bytes header);
  // The 12 bytes as a row stores them.
  // REQUIRES: length < 2^30 and kind is one of the three kinds.
  std::array<std::uint8_t, kLongValueHeaderSize> Encode() const;
};

// One physical piece of a value: blob bytes [blob_begin, blob_end) are at
// `page_offset` in page `page` (row `row` there; for an inline value, the
// row that holds the header).
struct LongValuePiece {
  PageNo page;
  RowNo row;
  std::size_t page_offset = 0;
  std::size_t blob_begin = 0;
  std::size_t blob_end = 0;

  friend bool operator==(const LongValuePiece&, const LongValuePiece&) = default;
};

struct LongValue {
  LongValueHeader header;
  std::vector<std::uint8_t> bytes;
  std::vector<LongValuePiece> pieces;
};

// Reads the value whose column data (header, plus the inline bytes) is
// `column`, found at `column_page_offset` in row `row` of page `page`.
// Long-value rows must sit on "LVAL" pages; a chain is walked at most once
// through each row and never past the value's length.
Result<LongValue> ReadLongValue(PageSource& pages, Bytes column, PageNo page, RowNo row,
                                std::size_t column_page_offset);

// The value's first bytes, at most `max_bytes` of them, without walking the
// rest of a chain: enough to tell an empty text from a non-empty one. What
// it reads it checks as ReadLongValue does.
Result<std::vector<std::uint8_t>> ReadLongValueStart(PageSource& pages, Bytes column,
                                                     PageNo page,
                                                     std::size_t column_page_offset,
                                                     std::size_t max_bytes);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_LONG_VALUE_H_
