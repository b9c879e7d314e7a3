/*
 * Reads a table definition by following its page chain, joining the pages into one byte run, and
 * parsing the header, column descriptors, column names and long-value maps out of that run.
 * ReadTableDefinition walks the chain and passes the joined bytes to ParseTableDefinition, which
 * also works alone on hand-built bytes. The page list is attached only when parsing succeeds.
 * Parsed columns end sorted by number, and the lookup methods scan them linearly.
 */
#include "dbengine/format/table_def.h"

#include <algorithm>
#include <unordered_set>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

constexpr std::size_t kTdefHeaderSize = 8;
constexpr std::size_t kTdefNextPage = 4;
constexpr std::uint16_t kEndOfLongValueMaps = 0xFFFF;

// Access allows 255 columns; a count above this is damage, not a big table.
constexpr std::size_t kMaxColumns = 256;
// The largest definitions Access writes (255 columns, 32 indexes) take a few
// pages; the cap keeps a damaged chain from filling memory.
constexpr std::size_t kMaxDefinitionPages = 256;

// A size of 1 reads one byte; any other size reads a u16.
std::size_t ReadLength(ByteReader& r, std::size_t size) {
  return size == 1 ? r.U8() : r.U16();
}

}  // namespace

bool TableDefinition::has_variable_columns() const {
  // True when the header counts variable columns or when any descriptor lacks the fixed flag, so
  // either source alone is enough.
  return var_columns > 0 ||
         std::any_of(columns.begin(), columns.end(), [](const ColumnDef& c) { return !c.fixed(); });
}

const ColumnDef* TableDefinition::FindColumn(std::string_view name) const {
  const std::uint32_t hash = FoldedNameHash(name);
  for (const ColumnDef& c : columns) {
    // A hash of 0 means none was stored, so that column always gets the full compare. A nonzero
    // mismatch skips the decode-and-fold comparison.
    if (c.name_hash != 0 && c.name_hash != hash) continue;
    if (NamesEqual(c.name, name)) return &c;
  }
  return nullptr;
}

const LongValueColumnMaps* TableDefinition::FindLongValueMaps(std::uint16_t column_number) const {
  for (const LongValueColumnMaps& m : long_value_maps) {
    if (m.column_number == column_number) return &m;
  }
  return nullptr;
}

Result<TableDefinition> ReadTableDefinition(PageSource& pages, PageNo page, const TextCodec& codec) {
  std::vector<std::uint8_t> definition;
  std::vector<PageNo> chain;
  std::unordered_set<std::uint32_t> seen;
  PageNo next = page;
  while (true) {
    // Checked before each read, so at most 256 pages are read and a request for a 257th fails.
    if (chain.size() == kMaxDefinitionPages) {
      return Corrupt(next.value(), kTdefNextPage, "table definition chain (too long)");
    }
    // A repeated page number ends the walk; for example, the chain 10, 11, 10 fails on the second
    // visit to 10.
    if (!seen.insert(next.value()).second) {
      return Corrupt(next.value(), kTdefNextPage, "table definition chain (loop)");
    }
    auto image = pages.ReadTyped(next, kPageTableDef, "table definition page");
    if (!image.ok()) return image.status();
    const PageImage& p = **image;
    chain.push_back(next);
    // The first page is kept whole, header included, because the layout offsets count from its
    // start.
    definition.insert(definition.end(), p.begin() + (chain.size() == 1 ? 0 : kTdefHeaderSize),
                      p.end());
    const std::uint32_t n = Load32(&p[kTdefNextPage]);
    if (n == 0) break;
    next = PageNo(n);
  }
  auto def = ParseTableDefinition(definition, page, pages.layout(), codec);
  // On failure the error is returned unchanged and no chain is attached.
  if (def.ok()) def->pages = std::move(chain);
  return def;
}

Result<TableDefinition> ParseTableDefinition(Bytes definition, PageNo page,
                                             const FormatLayout& layout, const TextCodec& codec) {
  const auto fail = [&](std::size_t offset, const char* what) {
    return Corrupt(page.value(), static_cast<std::int64_t>(offset), what);
  };
  TableDefinition def;
  def.page = page;

  ByteReader h(definition);
  const auto u16_at = [&h](std::size_t offset) {
    h.Seek(offset);
    return h.U16();
  };
  const auto u32_at = [&h](std::size_t offset) {
    h.Seek(offset);
    return h.U32();
  };
  def.max_columns = u16_at(layout.tdef_max_columns);
  def.var_columns = u16_at(layout.tdef_var_columns);
  const std::size_t column_count = u16_at(layout.tdef_column_count);
  const std::size_t logical_indexes = u32_at(layout.tdef_logical_index_count);
  const std::size_t real_indexes = u32_at(layout.tdef_real_index_count);
  def.owned_map = RowPointer::Decode(u32_at(layout.tdef_owned_map));
  def.free_map = RowPointer::Decode(u32_at(layout.tdef_free_map));
  if (!h) return fail(h.offset(), "table definition header");
  // 256 columns pass and 257 fail, which bounds the resize below.
  if (column_count > kMaxColumns) return fail(layout.tdef_column_count, "column count");

  ByteReader r(definition);
  r.Seek(layout.tdef_first_section);
  // Both counts come from the file: the reader's bound check catches a count
  // too large for the definition, multiplication cannot overflow size_t here.
  r.Skip(real_indexes * layout.real_index_entry_size);
  if (!r) return fail(layout.tdef_real_index_count, "real index count");

  def.columns.resize(column_count);
  for (ColumnDef& c : def.columns) {
    Bytes d = r.Span(layout.column_descriptor_size);
    if (!r) return fail(r.offset(), "column descriptor");
    c.type = d[layout.col_type];
    c.number = Load16(&d[layout.col_number]);
    c.var_index = Load16(&d[layout.col_var_index]);
    c.flags = d[layout.col_flags];
    // Formats without this byte leave extra_flags at 0, so compressed() and calculated() stay
    // false.
    if (layout.col_extra_flags != FormatLayout::kNoOffset) c.extra_flags = d[layout.col_extra_flags];
    c.fixed_offset = Load16(&d[layout.col_fixed_offset]);
    c.length = Load16(&d[layout.col_length]);
  }
  for (ColumnDef& c : def.columns) {
    const std::size_t n = ReadLength(r, layout.name_length_size);
    Bytes name = r.Span(n);
    if (!r) return fail(r.offset(), "column name");
    c.name = codec.Decode(name);
    // Caching the hash lets FindColumn skip most columns without folding both names.
    c.name_hash = FoldedNameHash(c.name);
  }

  r.Skip(real_indexes * layout.real_index_block_size);
  r.Skip(logical_indexes * layout.logical_index_entry_size);
  if (!r) return fail(r.offset(), "index sections");
  // Each name carries its own length prefix, so the names can only be skipped one at a time.
  for (std::size_t i = 0; i < logical_indexes; ++i) {
    r.Skip(ReadLength(r, layout.name_length_size));
  }
  if (!r) return fail(r.offset(), "index names");

  // The long-value maps matter only to a writer; a definition that ends
  // without the terminator is still readable, it just offers no maps.
  while (r.remaining() >= 2) {
    // Fewer than two bytes left ends the loop with whatever maps were already read.
    const std::uint16_t number = r.U16();
    if (number == kEndOfLongValueMaps) break;
    LongValueColumnMaps m;
    m.column_number = number;
    m.owned = RowPointer::Decode(r.U32());
    m.free = RowPointer::Decode(r.U32());
    // An entry cut short is dropped rather than failing the whole parse.
    if (!r) break;
    def.long_value_maps.push_back(m);
  }

  // The sort waits until the names are read, because names pair with descriptors by position in
  // file order.
  std::sort(def.columns.begin(), def.columns.end(),
            [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
  for (std::size_t i = 1; i < def.columns.size(); ++i) {
    // After sorting, duplicates sit next to each other; for example, numbers 3, 5, 5 fail at i =
    // 2.
    if (def.columns[i].number == def.columns[i - 1].number) {
      return fail(layout.tdef_first_section, "column descriptors (column number repeated)");
    }
  }
  return def;
}

}  // namespace azl::jet
