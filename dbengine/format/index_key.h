// Index keys: the bytes an index entry sorts by (docs/format.md, "Index
// keys").
//
// A key is one segment per index column, in the index's column order. Each
// segment starts with a flag byte:
//
//   FLAG  MEANING
//   0x00  Null, ascending column: nothing follows
//   0x7F  a value, ascending: the value's bytes follow
//   0xFF  Null, descending column: nothing follows
//   0x80  a value, descending: the ascending form's bytes, inverted
//
// so Nulls sort first in an ascending column and last in a descending one.
// After a value's flag (ascending form):
//   Byte                        the byte
//   Integer, Long, Currency,    big-endian, the sign bit inverted
//     complex column keys
//   Single, Double, Date/Time   big-endian; a positive number with the sign
//                               bit inverted, a negative one all inverted
//   Yes/No                      00 for Yes, FF for No (never Null)
//   Text, Memo                  Jet 4 / ACE: one or more code bytes per
//                               character (the sort order's), 01, extra
//                               codes (accents and the like), 00. A
//                               zero-length string is 01 00 alone. Jet 3:
//                               the codes (0x10 and above), then 00, or
//                               else the extra codes as half-bytes
//                               between two 0 half-bytes (02 70: the
//                               extras 2 and 7).
//   GUID, Binary                blocks of 8 bytes and a length byte (9 =
//                               more follow); a descending form inverts all
//                               but the length bytes of the inner blocks
//   Decimal                     17 bytes
// A descending text segment is 0x80 and the inverted ascending bytes after
// the flag, to which Jet 4 / ACE add a final 00: a zero-length string is
// 80 FE FF 00.
//
// The code bytes of characters come from the database's sort order, which
// we do not hold: the engine reads text keys, splits them, and knows the
// Null and the zero-length segments, but never makes the key of a
// non-empty text.
#ifndef AZLEDIT_DBENGINE_FORMAT_INDEX_KEY_H_
#define AZLEDIT_DBENGINE_FORMAT_INDEX_KEY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"
#include "dbengine/format/format_layout.h"

namespace azl::jet {

inline constexpr std::uint8_t kKeyNullAscending = 0x00;
inline constexpr std::uint8_t kKeyValueAscending = 0x7F;
inline constexpr std::uint8_t kKeyNullDescending = 0xFF;
inline constexpr std::uint8_t kKeyValueDescending = 0x80;

// An index column as its key sees it.
struct KeyColumn {
  std::uint8_t type = 0;  // the column's stored type code
  bool ascending = true;
};

struct KeySegment {
  std::size_t offset = 0;
  std::size_t length = 0;  // the flag byte included
  bool null = false;
};

// Splits a key into one segment per column. Fails with kNotSupported for a
// column type whose key form we do not know (OLE objects), with
// kCorruption for bytes that do not split: an unknown flag byte, a value
// cut short, a text without its end, or bytes left after the last segment.
Result<std::vector<KeySegment>> SplitKey(Bytes key, std::span<const KeyColumn> columns,
                                         const FormatLayout& layout);
// The same into `out`, for a caller splitting a whole index's keys without
// an allocation for each. REQUIRES: out.size() == columns.size().
Status SplitKeyInto(Bytes key, std::span<const KeyColumn> columns, const FormatLayout& layout,
                    std::span<KeySegment> out);

inline std::uint8_t NullSegment(bool ascending) {
  return ascending ? kKeyNullAscending : kKeyNullDescending;
}

// The segment of a zero-length text or memo value: in Jet 4 and ACE
// 7F 01 00 (ascending) and 80 FE FF 00 (descending). Nothing for Jet 3,
// where no file we have holds one, so the form is not confirmed.
std::optional<std::vector<std::uint8_t>> ZeroLengthTextSegment(const FormatLayout& layout,
                                                               bool ascending);

// The segment of a fixed-size value, from the bytes a row stores for it
// (little-endian): for Byte, Integer, Long, Currency, Single, Double and
// Date/Time columns; nothing for other types.
std::optional<std::vector<std::uint8_t>> FixedValueSegment(std::uint8_t type, bool ascending,
                                                           Bytes stored);

// The segment of a Yes/No value (a Yes/No column's key is never Null).
std::vector<std::uint8_t> BooleanSegment(bool value, bool ascending);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_INDEX_KEY_H_
