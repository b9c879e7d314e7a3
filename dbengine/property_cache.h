// The designs and property blobs of an open database's tables, each read
// from the file and parsed once however many catalog rows name it
// (thousands may, in a crafted file), with the checks that keep what is
// kept bounded by the file:
//   1. Definitions are kept by first page. Every definition page belongs to
//      one chain; a page met in a second chain is damage, so the
//      definitions kept never hold more pages than the file has.
//   2. Blobs are kept by PropertyKey. Every long-value row belongs to one
//      blob; a row met in a second blob is damage, so the blobs kept never
//      hold more bytes than the file has. Inline blobs are inside their
//      catalog rows, one each.
//   3. A blob is dropped with its last table (a write gives a table a new
//      blob), and its rows with it, so rows freed and used again by later
//      writes are not mistaken for shared ones.
//
// Of a blob the cache keeps where it lies (its LongValue's header and
// pieces: page, row, offset in the page, blob byte range) and the parsed
// blob, whose bytes are the blob's (PropertyBlob::bytes()); the LongValue's
// own bytes are left empty rather than kept twice.
#ifndef AZLEDIT_DBENGINE_PROPERTY_CACHE_H_
#define AZLEDIT_DBENGINE_PROPERTY_CACHE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/catalog.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/property_blob.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet {

// Which property blob a catalog row names: the long value's kind and length
// and its first long-value row (for an inline blob, the catalog row that
// holds it). Rows naming the same key read the same bytes.
struct PropertyKey {
  std::uint8_t kind = 0;
  std::uint32_t length = 0;
  std::uint32_t row = 0;  // RowPointer::Encode()

  friend auto operator<=>(const PropertyKey&, const PropertyKey&) = default;
};

struct PropertyKeyHash {
  std::size_t operator()(const PropertyKey& key) const {
    const std::uint64_t mixed = (static_cast<std::uint64_t>(key.row) << 32 | key.length) ^
                                (static_cast<std::uint64_t>(key.kind) << 56);
    return std::hash<std::uint64_t>{}(mixed * 0x9E3779B97F4A7C15ull);
  }
};

class PropertyCache {
 public:
  // What the cache holds for one table.
  struct Slot {
    // Read on first use; shared with every table that names the same
    // definition page.
    std::shared_ptr<const TableDefinition> definition;
    bool properties_loaded = false;
    // Shared with every table whose catalog row names the same blob (key);
    // both null when the table has none (LvProp is NULL).
    std::shared_ptr<const LongValue> property_value;
    std::shared_ptr<const PropertyBlob> properties;
    std::optional<PropertyKey> property_key;
  };

  // REQUIRES: pages and codec outlive the cache.
  PropertyCache(PageFile& pages, const TextCodec& codec, std::size_t table_count)
      : pages_(pages), codec_(codec), slots_(table_count) {}

  const Slot& slot(std::size_t table) const { return slots_[table]; }

  // The table's definition, read and kept on first use. `row` is the
  // table's catalog row.
  Result<const TableDefinition*> Definition(std::size_t table, const CatalogTable& row);

  // The parsed blob, or nullptr when the table has none; read and kept on
  // first use.
  Result<const PropertyBlob*> Properties(std::size_t table, const CatalogTable& row);

  // Reads the blob's pieces again from `pages` (the file, or a batch laid
  // over it: rows may have moved within their pages), keeping the parsed
  // blob when its bytes are unchanged. `row` must be up to date
  // (RereadCatalogRow).
  Result<const PropertyBlob*> Refresh(std::size_t table, const CatalogTable& row,
                                      PageSource& pages);

  // Installs what a plan has just written and read back, so the next read
  // need not read and parse it again. The pieces may go stale when later
  // writes move rows; writers call Refresh before using them.
  void Install(std::size_t table, LongValue value, PropertyBlob blob);

  // Forgets the table's blob: the next use reads it from the file.
  void Invalidate(std::size_t table);

  // Forgets the table's definition, and every table's that shares it: the
  // next use reads it from the file (a write changed it).
  void ForgetDefinition(std::size_t table);

 private:
  // Keep puts a blob in under `key`, replacing what was there; one read
  // from the file must share no long-value row with another blob kept
  // (from_file), which is checked before anything changes. Attach and
  // Detach hand a table the blob or take it away again; the last table to
  // let go drops it.
  Status Keep(const PropertyKey& key, std::shared_ptr<const LongValue> value,
              std::shared_ptr<const PropertyBlob> blob, bool from_file);
  void Attach(std::size_t table, const PropertyKey& key);
  void Detach(std::size_t table);
  // Forgets which blob the rows of `value` belong to, if they are `key`'s.
  void ReleaseRows(const PropertyKey& key, const LongValue& value);

  struct Kept {
    std::shared_ptr<const LongValue> value;
    std::shared_ptr<const PropertyBlob> blob;
    std::size_t users = 0;  // tables attached
  };

  PageFile& pages_;
  const TextCodec& codec_;
  std::vector<Slot> slots_;
  std::unordered_map<std::uint32_t, std::shared_ptr<const TableDefinition>> definitions_;
  std::unordered_map<std::uint32_t, std::uint32_t> definition_pages_;  // page -> first page
  std::unordered_map<PropertyKey, Kept, PropertyKeyHash> kept_;
  std::unordered_map<std::uint32_t, PropertyKey> property_rows_;  // RowPointer::Encode()
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_PROPERTY_CACHE_H_
