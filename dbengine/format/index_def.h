// Index definitions: the index sections of a table definition
// (docs/format.md, "Indexes").
//
// A table has real indexes (the B-trees on index pages) and logical indexes
// (what Access names and shows); several logical indexes may share one real
// index. Their parts sit in four sections of the concatenated definition
// (table_def.h lists all seven):
//
//   1. one entry per real index, 8 / 12 bytes:
//        OFFSET  SIZE  MEANING
//        0       4     unknown
//        4       4     unique-entry count (kept up by the engine; never
//                      lowered, not relied on)
//        -  / 8  4     Jet 4: unknown
//   4. one column block per real index, 39 / 52 bytes:
//        -  / 0  4     Jet 4: unknown
//        0  / 4  30    10 x (u16 column number, 0xFFFF unused; u8 column
//                      flags, 0x01 ascending)
//        30 / 34 4     row pointer of the index's usage map (its pages)
//        34 / 38 4     u32 root page
//        -  / 42 4     Jet 4: unknown
//        38 / 46 1     index flags (kIndex* below)
//        -  / 47 5     Jet 4: unknown
//   5. one entry per logical index, 20 / 28 bytes:
//        -  / 0  4     Jet 4: unknown
//        0  / 4  4     logical index number
//        4  / 8  4     the real index it uses
//        8  / 12 1     the other table's kind in a relationship
//        9  / 13 4     the other table's logical index (-1: none)
//        13 / 17 4     the other table's definition page
//        17 / 21 1     cascade updates
//        18 / 22 1     cascade deletes
//        19 / 23 1     kind: 1 primary key, 2 foreign key, 0 other
//        -  / 24 4     Jet 4: unknown
//   6. the logical index names, stored as column names.
//
// Offsets here are into the concatenated definition, so a writer can find
// the bytes it changes (the root page) on the definition's pages.
#ifndef AZLEDIT_DBENGINE_FORMAT_INDEX_DEF_H_
#define AZLEDIT_DBENGINE_FORMAT_INDEX_DEF_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/text.h"

namespace azl::jet {

// Index flags (column block byte 38 / 46).
inline constexpr std::uint8_t kIndexUnique = 0x01;
inline constexpr std::uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr std::uint8_t kIndexRequired = 0x08;

// Column flags in a column block.
inline constexpr std::uint8_t kIndexColumnAscending = 0x01;

// Logical index kinds.
inline constexpr std::uint8_t kLogicalIndexPrimaryKey = 1;
inline constexpr std::uint8_t kLogicalIndexForeignKey = 2;

// Access allows 10 columns in an index; the block always has 10 slots.
inline constexpr std::size_t kMaxIndexColumns = 10;
inline constexpr std::uint16_t kUnusedIndexColumn = 0xFFFF;

struct IndexColumn {
  std::uint16_t column_number = 0;  // the column descriptor's number
  bool ascending = true;
};

struct RealIndex {
  std::size_t number = 0;  // place among the real indexes
  std::vector<IndexColumn> columns;
  RowPointer usage_map;  // the index's pages
  PageNo root;
  std::uint8_t flags = 0;
  std::uint32_t unique_entry_count = 0;
  // Where the u32 root page number sits in the concatenated definition.
  std::size_t root_offset = 0;

  bool unique() const { return (flags & kIndexUnique) != 0; }
  bool ignores_nulls() const { return (flags & kIndexIgnoreNulls) != 0; }
  bool required() const { return (flags & kIndexRequired) != 0; }
};

struct LogicalIndex {
  std::uint32_t number = 0;
  std::uint32_t real_index = 0;
  std::uint8_t kind = 0;  // kLogicalIndexPrimaryKey, kLogicalIndexForeignKey, 0
  std::string name;       // UTF-8

  bool primary_key() const { return kind == kLogicalIndexPrimaryKey; }
};

struct TableIndexes {
  std::vector<RealIndex> real;
  std::vector<LogicalIndex> logical;

  // The logical indexes that use real index `real_number`, in stored order.
  std::vector<const LogicalIndex*> LogicalOf(std::size_t real_number) const;
  // Whether the real index backs a primary key.
  bool BacksPrimaryKey(std::size_t real_number) const;
  // A name for messages: the first logical index's, or "index N".
  std::string NameOf(std::size_t real_number) const;
};

// Where the index sections start in the concatenated definition: section 1
// at the first variable section, sections 4-6 after the column names.
struct IndexSectionOffsets {
  std::size_t real_entries = 0;  // section 1
  std::size_t real_blocks = 0;   // section 4
};

// Parses sections 1, 4, 5 and 6 for `real_count` real and `logical_count`
// logical indexes. On success `r` stands after the names (section 7); on
// failure a corruption status names the part. A logical index naming a real
// index that does not exist is damage. Column numbers are not checked here
// (the definition's columns are; see CheckIndexColumns).
// REQUIRES: r stands at offsets.real_blocks.
Result<TableIndexes> ParseIndexSections(Bytes definition, ByteReader& r,
                                        const IndexSectionOffsets& offsets,
                                        std::size_t real_count, std::size_t logical_count,
                                        PageNo page, const FormatLayout& layout,
                                        const TextCodec& codec);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_INDEX_DEF_H_
