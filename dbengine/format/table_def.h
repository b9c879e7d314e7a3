// Table definitions (TDEF pages, type 0x02): columns, their names, and the
// long-value usage maps.
//
// A definition may span several TDEF pages: u32 at offset 4 names the next
// one (0 = last). The definition is page 1's bytes followed by bytes 8.. of
// each further page; every offset below is into that concatenation.
//
// After the fixed part (offsets in format_layout.h) come, in order:
//   1. one entry per real index (8 / 12 bytes)         - skipped
//   2. one descriptor per column (18 / 25 bytes)
//   3. the column names, same order (u8 / u16 byte length, then the name)
//   4. one column block per real index (39 / 52 bytes) - skipped
//   5. one entry per logical index (20 / 28 bytes)     - skipped
//   6. the logical index names (as column names)       - skipped
//   7. long-value column maps: u16 column number, u32 owned-pages map
//      pointer, u32 free-space map pointer; ends with column 0xFFFF.
//
// A definition that parses proves only that no damage was found in the
// parts we read.
#ifndef AZLEDIT_DBENGINE_FORMAT_TABLE_DEF_H_
#define AZLEDIT_DBENGINE_FORMAT_TABLE_DEF_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/format/column_type.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"
#include "dbengine/format/text.h"

namespace azl::jet {

// Descriptor flag bits.
inline constexpr std::uint8_t kColFlagFixed = 0x01;
inline constexpr std::uint8_t kColExtraCompressed = 0x01;
inline constexpr std::uint8_t kColExtraCalculated = 0xC0;

struct ColumnDef {
  std::uint8_t type = 0;        // stored code (column_type.h)
  std::uint16_t number = 0;     // null-mask bit; stable, gaps where deleted
  std::uint16_t var_index = 0;  // slot in a row's variable-offset table
  std::uint8_t flags = 0;
  std::uint8_t extra_flags = 0;  // Jet 4 / ACE only
  std::uint16_t fixed_offset = 0;
  std::uint16_t length = 0;     // max bytes; 0 for memo and OLE
  std::string name;             // UTF-8
  std::uint32_t name_hash = 0;  // FoldedNameHash(name); 0 = not worked out

  std::uint32_t NameHash() const { return name_hash != 0 ? name_hash : FoldedNameHash(name); }

  bool fixed() const { return (flags & kColFlagFixed) != 0; }
  bool compressed() const { return (extra_flags & kColExtraCompressed) != 0; }
  // Either calculated bit is enough to keep the writer away from it.
  bool calculated() const { return (extra_flags & kColExtraCalculated) != 0; }
};

struct LongValueColumnMaps {
  std::uint16_t column_number = 0;
  RowPointer owned;
  RowPointer free;
};

struct TableDefinition {
  PageNo page;                 // first TDEF page
  std::vector<PageNo> pages;   // the whole chain, in order
  std::uint16_t max_columns = 0;
  std::uint16_t var_columns = 0;
  RowPointer owned_map;
  RowPointer free_map;
  std::vector<ColumnDef> columns;  // ascending column number
  std::vector<LongValueColumnMaps> long_value_maps;

  bool has_variable_columns() const;
  // The column of that name (case-insensitive), or nullptr.
  const ColumnDef* FindColumn(std::string_view name) const;
  const LongValueColumnMaps* FindLongValueMaps(std::uint16_t column_number) const;
};

// Reads and parses the definition starting at page. The chain walk is bounded
// (a page seen twice is damage), and every continuation page must be a TDEF.
Result<TableDefinition> ReadTableDefinition(PageSource& pages, PageNo page, const TextCodec& codec);

// Parses a concatenated definition. Exposed for tests that build one by hand.
Result<TableDefinition> ParseTableDefinition(Bytes definition, PageNo page,
                                             const FormatLayout& layout, const TextCodec& codec);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_TABLE_DEF_H_
