#include "dbengine/format/catalog.h"

#include <unordered_map>
#include <unordered_set>

#include "dbengine/base/coding.h"
#include "dbengine/format/usage_map.h"

namespace azl::jet {
namespace {

struct CatalogColumns {
  const ColumnDef* id = nullptr;
  const ColumnDef* parent_id = nullptr;
  const ColumnDef* name = nullptr;
  const ColumnDef* type = nullptr;
  const ColumnDef* flags = nullptr;
  const ColumnDef* lvprop = nullptr;
};

// An integer column's value, or nothing when NULL. A value narrower than
// `size` is damage.
Result<std::optional<std::uint32_t>> ReadInteger(const RowView& row, const ColumnDef& column,
                                                 std::size_t size, std::int64_t page) {
  auto range = row.Value(column);
  if (!range.ok()) return range.status();
  if (!*range) return std::optional<std::uint32_t>();
  if ((*range)->length < size) return Corrupt(page, -1, "catalog column " + column.name);
  const std::uint8_t* p = row.bytes().data() + (*range)->offset;
  return std::optional<std::uint32_t>(size == 2 ? Load16(p) : Load32(p));
}

}  // namespace

PropertyColumnLocation LocatePropertyColumn(Bytes row, const ColumnDef& lvprop,
                                            const ByteRange& range) {
  PropertyColumnLocation p;
  p.var_slot = lvprop.var_index;
  p.row_begin = range.offset;
  p.row_end = range.offset + range.length;
  const Bytes data = row.subspan(range.offset, range.length);
  p.data.assign(data.begin(), data.end());
  if (data.size() >= kLongValueHeaderSize) p.header = LongValueHeader::Decode(data);
  return p;
}

Result<Catalog> Catalog::Read(PageSource& pages, const TextCodec& codec) {
  Catalog cat;
  auto def = ReadTableDefinition(pages, PageNo(kCatalogTableDefPage), codec);
  if (!def.ok()) return def.status();
  cat.definition = std::move(*def);

  CatalogColumns cols;
  cols.id = cat.definition.FindColumn("Id");
  cols.parent_id = cat.definition.FindColumn("ParentId");
  cols.name = cat.definition.FindColumn("Name");
  cols.type = cat.definition.FindColumn("Type");
  cols.flags = cat.definition.FindColumn("Flags");
  cols.lvprop = cat.definition.FindColumn("LvProp");
  if (!cols.id || !cols.parent_id || !cols.name || !cols.type) {
    return Corrupt(kCatalogTableDefPage, -1, "catalog definition (a required column is missing)");
  }
  if (cols.lvprop) cat.lvprop = *cols.lvprop;
  const bool has_variable = cat.definition.has_variable_columns();

  // Walked page by page rather than listed first: a map may name millions
  // of pages, and the walk ends at the first damage.
  UsageMapPages map(pages, cat.definition.owned_map);

  // Local tables found before their container's Id is known.
  struct Candidate {
    std::int32_t parent_id;
    CatalogTable table;
  };
  std::vector<Candidate> candidates;
  bool have_container = false;
  // How many catalog rows point at each long-value row with their LvProp
  // (inline blobs live in their own row and cannot be shared).
  std::unordered_map<std::uint32_t, std::size_t> blob_users;
  // Rows reached through an overflow pointer. Access moves a row by leaving
  // one pointer to it (and flagging its new slot so scans pass it by), so a
  // row reached through two pointers is damage; thousands of pointers at one
  // big row would otherwise each list it again and copy its LvProp data.
  std::unordered_set<std::uint32_t> moved_rows;

  while (std::optional<PageNo> next = map.Next()) {
    const PageNo page_no = *next;
    auto image = pages.Read(page_no);
    if (!image.ok()) return image.status();
    // A page in the map that is not one of our data pages is a stale bit;
    // its rows are not ours. But a page that was never written at all (a
    // hole of a sparse file) was never ours either: a map naming such pages
    // is damage, and tolerating them would let a map of millions of pages
    // over a small sparse file cost a read for every one.
    if ((**image)[0] != kPageData) {
      if (pages.IsHole(page_no)) {
        return Corrupt(page_no.value(), -1, "catalog page map (names a page never written)");
      }
      continue;
    }
    auto page = DataPage::Parse(*image, page_no, pages.layout());
    if (!page.ok()) return page.status();
    if (page->owner() != kCatalogTableDefPage) continue;

    for (std::size_t i = 0; i < page->row_count(); ++i) {
      auto data = ReadTableRow(pages, *page, i);
      if (!data.ok()) return data.status();
      if (!*data) continue;  // deleted
      const RowData& rd = **data;
      if (rd.location.via_overflow &&
          !moved_rows.insert(RowPointer{rd.location.page, rd.location.row}.Encode()).second) {
        return Corrupt(rd.location.slot_page.value(), -1,
                       "catalog row (reached through two row pointers)");
      }
      auto row = RowView::Parse(rd.bytes(), pages.layout(), has_variable,
                                rd.location.page.value(), rd.location.offset);
      if (!row.ok()) return row.status();
      const std::int64_t pg = rd.location.page.value();

      // Counted for every object, not only tables: a table may share its
      // blob with a form. A row whose LvProp does not decode matters only
      // if it turns out to be a table.
      std::optional<PropertyColumnLocation> properties;
      Status properties_status;
      if (cols.lvprop) {
        auto lv = row->Value(*cols.lvprop);
        if (!lv.ok()) {
          properties_status = lv.status();
        } else if (*lv) {
          properties = LocatePropertyColumn(row->bytes(), *cols.lvprop, **lv);
          if (properties->data.size() >= kLongValueHeaderSize &&
              properties->header.kind != kLongValueInline) {
            ++blob_users[properties->header.first.Encode()];
          }
        }
      }

      auto type = ReadInteger(*row, *cols.type, 2, pg);
      auto parent = ReadInteger(*row, *cols.parent_id, 4, pg);
      auto name_range = row->Value(*cols.name);
      if (!type.ok()) return type.status();
      if (!parent.ok()) return parent.status();
      if (!name_range.ok()) return name_range.status();
      if (!*type || !*parent || !*name_range) continue;  // not an object we need
      const auto obj_type = static_cast<std::int16_t>(**type);
      const auto parent_id = static_cast<std::int32_t>(**parent);
      std::string name = codec.Decode(row->bytes().subspan((*name_range)->offset,
                                                           (*name_range)->length));

      if (parent_id == kTablesContainerParent && name == "Tables") {
        auto id = ReadInteger(*row, *cols.id, 4, pg);
        if (!id.ok()) return id.status();
        if (*id && !have_container) {
          cat.tables_container_id = static_cast<std::int32_t>(**id);
          have_container = true;
        }
        continue;
      }
      if (obj_type != kObjectLocalTable) continue;

      CatalogTable t;
      auto id = ReadInteger(*row, *cols.id, 4, pg);
      if (!id.ok()) return id.status();
      if (!*id) continue;
      t.id = static_cast<std::int32_t>(**id);
      t.tdef_page = PageNo(static_cast<std::uint32_t>(t.id) & kObjectIdPageMask);
      t.name = std::move(name);
      t.row = rd.location;
      if (cols.flags) {
        auto flags = ReadInteger(*row, *cols.flags, 4, pg);
        if (!flags.ok()) return flags.status();
        t.flags = flags->value_or(0);
      }
      if ((t.flags & (kObjectFlagSystem | kObjectFlagComplexData)) ==
          (kObjectFlagSystem | kObjectFlagComplexData)) {
        continue;
      }
      if (!properties_status.ok()) return properties_status;
      t.properties = std::move(properties);
      candidates.push_back({parent_id, std::move(t)});
    }
  }

  if (!map.status().ok()) return map.status();

  if (have_container) {
    for (Candidate& c : candidates) {
      if (c.parent_id != cat.tables_container_id) continue;
      const std::optional<PropertyColumnLocation>& p = c.table.properties;
      if (p && p->data.size() >= kLongValueHeaderSize && p->header.kind != kLongValueInline) {
        c.table.properties_shared = blob_users[p->header.first.Encode()] > 1;
      }
      cat.tables.push_back(std::move(c.table));
    }
  }
  return cat;
}

Status RereadCatalogRow(PageSource& pages, const Catalog& catalog, CatalogTable& table) {
  RowLocation& loc = table.row;
  // Through the slot: the row may have moved to another page since.
  auto row = ReadRowBySlot(pages, loc.slot_page, loc.slot_row, "catalog");
  if (!row.ok()) return row.status();
  auto view = RowView::Parse(row->bytes(), pages.layout(), catalog.definition.has_variable_columns());
  if (!view.ok()) return view.status();
  loc = row->location;
  if (!catalog.lvprop) return Status::Ok();
  auto lv = view->Value(*catalog.lvprop);
  if (!lv.ok()) return lv.status();
  if (!*lv) {
    table.properties.reset();
    return Status::Ok();
  }
  table.properties = LocatePropertyColumn(view->bytes(), *catalog.lvprop, **lv);
  return Status::Ok();
}

}  // namespace azl::jet
