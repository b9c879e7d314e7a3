// The catalog: MSysObjects, whose definition is always on page 2.
//
// Each live row is one object. The ones we need:
//   - the container named "Tables" (ParentId 0x0F000000), whose Id is the
//     ParentId of every table;
//   - local tables: Type 1 with that ParentId; their definition is on page
//     Id & 0xFFFFFF. Linked tables (Types 4 and 6) and queries have no local
//     design and are left out.
// Tables that hold the values of complex columns are left out too (see
// kObjectFlagComplexData); the MSys... system tables stay, callers filter
// them by name.
// Columns are found by name, never by position. Rows come from the pages in
// MSysObjects' owned-pages map whose owner field is page 2; freed pages keep
// stale rows, so the map decides, never a scan of the file.
//
// For every table the catalog keeps where its row lives and where the LvProp
// value sits in it, so a writer can change the property blob in place.
#ifndef AZLEDIT_DBENGINE_FORMAT_CATALOG_H_
#define AZLEDIT_DBENGINE_FORMAT_CATALOG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/format/data_page.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/row.h"
#include "dbengine/base/status.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet {

inline constexpr std::int16_t kObjectLocalTable = 1;
inline constexpr std::int32_t kTablesContainerParent = 0x0F000000;
inline constexpr std::uint32_t kObjectIdPageMask = 0x00FFFFFF;
// Catalog flags of the tables that hold the values of ACE complex columns
// (attachment, multi-value, version history), named f_<GUID>_...: the
// system bit and 0x00080000, which no other table carries in any file we
// have seen (the MSysComplexType_* tables have 0x80030000, the data tables
// 0x800A0000). Access does not list them as table definitions.
inline constexpr std::uint32_t kObjectFlagSystem = 0x80000000;
inline constexpr std::uint32_t kObjectFlagComplexData = 0x00080000;

// Where a table's LvProp column data is in its catalog row.
struct PropertyColumnLocation {
  std::size_t var_slot = 0;        // LvProp's slot in the row's offset table
  std::size_t row_begin = 0;       // column data [begin, end) within the row
  std::size_t row_end = 0;
  LongValueHeader header;          // the 12-byte header found there
  std::vector<std::uint8_t> data;  // the column data: header plus inline bytes
};

// Where LvProp's column data lies in a catalog row: `range` within `row`,
// with its 12-byte header decoded when the data is long enough to hold one.
PropertyColumnLocation LocatePropertyColumn(Bytes row, const ColumnDef& lvprop,
                                            const ByteRange& range);

struct CatalogTable {
  std::int32_t id = 0;
  std::uint32_t flags = 0;
  std::string name;                // UTF-8
  PageNo tdef_page;
  RowLocation row;                 // the catalog row (slot and real bytes)
  // Nothing when LvProp is NULL: the table has no property blob.
  std::optional<PropertyColumnLocation> properties;
  // Another catalog row's LvProp points at the same long-value row. The
  // file is damaged: writing this blob would change the other object too,
  // and freeing its old rows would take the other's away.
  bool properties_shared = false;
};

struct Catalog {
  TableDefinition definition;      // MSysObjects' own
  std::optional<ColumnDef> lvprop;    // MSysObjects.LvProp, if it has one
  std::int32_t tables_container_id = 0;
  std::vector<CatalogTable> tables;   // catalog row order

  // Reads MSysObjects and collects its local tables. Objects that are not
  // local tables are decoded only as far as needed to reject them.
  static Result<Catalog> Read(PageSource& pages, const TextCodec& codec);
};

// Reads `table`'s catalog row again where it lives and brings the record of
// it up to date: where its bytes are within the page, and its LvProp column.
// Writes move rows within their pages (rows grow in place, freed rows give
// their bytes back); row numbers never change.
Status RereadCatalogRow(PageSource& pages, const Catalog& catalog, CatalogTable& table);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_CATALOG_H_
