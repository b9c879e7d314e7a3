// Makes a Jet 4 file of many tables for the benchmarks, by cloning one table
// of a template file: the 20,000-table file that the scaling benchmark of
// bench/run.sh needs would be about 90 MB, too big to keep in the tree.
//
//   many_tables_file TEMPLATE.mdb TABLE COUNT OUT.mdb
//
// OUT holds every table of TEMPLATE and as many copies of TABLE as make
// COUNT tables in all, named "T" and a number padded to the length of
// TABLE's name (T000401 ... for Bare001), in the catalog's row order after
// the template's own. TABLE must be empty, without indexes, and without a
// property blob (the tables of tests/data/generated/bare-tables-jet4.mdb are):
// a copy then shares nothing with it. Each copy gets, appended to the file:
//   - its own table definition page, a byte copy of TABLE's with its
//     usage-map pointers moved to
//   - its own usage-map rows (copies of TABLE's empty maps), packed 14
//     tables to a page, and
//   - its own catalog row, a copy of TABLE's with another Id (its definition
//     page) and name, on new catalog pages filled to three quarters, so that
//     a table's row can grow in place when it is given a property blob.
// The new catalog pages are registered in the catalog's owned-pages map
// (a reference map: bitmap pages are added as needed), and every new page
// is marked used in the global map where its window describes the page.
//
// What it leaves out: the catalog's indexes do not list the new rows.
// azledit, azl and mdbtools find tables by reading the catalog's rows, as
// the engine does; Access would want the file compacted first. This file is
// benchmark input, not something to hand to Access.
//
// The layout facts used are those of docs/format.md (data pages, table
// definitions, usage maps, the catalog); nothing here is shared with the
// engine, so the engine's own reading checks the result.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPageSize = 4096;  // Jet 4 and ACE
constexpr std::size_t kDataHeader = 14;  // data page: row-offset table
constexpr std::size_t kDataRowCount = 12;
constexpr std::uint32_t kCatalogDefinitionPage = 2;
constexpr std::uint32_t kGlobalMapPage = 1;  // row 0
// A reference map's bitmap page covers (page size - 4) * 8 pages.
constexpr std::uint32_t kPagesPerBitmap = (kPageSize - 4) * 8;
constexpr std::size_t kMapsPerHolderPage = 14;  // 14 tables of 4 map rows
constexpr std::size_t kCatalogPageFill = (kPageSize - kDataHeader) * 3 / 4;
constexpr std::size_t kMaxRowsPerPage = 255;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Load32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Store32(std::uint8_t* p, std::uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

struct RowPointer {
  std::uint32_t page = 0;
  std::uint8_t row = 0;
  static RowPointer Decode(std::uint32_t v) { return {v >> 8, static_cast<std::uint8_t>(v)}; }
  std::uint32_t Encode() const { return page << 8 | row; }
};

class File {
 public:
  explicit File(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 3 * kPageSize || bytes_.size() % kPageSize != 0) Fail("not a Jet 4 file");
    if (bytes_[0x14] == 0) Fail("a Jet 3 file; the template must be Jet 4");
  }
  std::uint32_t page_count() const { return static_cast<std::uint32_t>(bytes_.size() / kPageSize); }
  std::uint8_t* page(std::uint32_t n) {
    if (n >= page_count()) Fail("page " + std::to_string(n) + " past the end");
    return bytes_.data() + std::size_t{n} * kPageSize;
  }
  std::uint32_t Append(const std::vector<std::uint8_t>& image) {
    bytes_.insert(bytes_.end(), image.begin(), image.end());
    return page_count() - 1;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Row r of data page n, as [begin, end) within the page.
  std::pair<std::size_t, std::size_t> RowExtent(std::uint32_t n, std::size_t r) {
    const std::uint8_t* p = page(n);
    if (p[0] != 0x01) Fail("page " + std::to_string(n) + " is not a data page");
    const std::size_t count = Load16(p + kDataRowCount);
    if (r >= count) Fail("no row " + std::to_string(r) + " on page " + std::to_string(n));
    const std::size_t begin = Load16(p + kDataHeader + 2 * r) & 0x1FFF;
    const std::size_t end = r == 0 ? kPageSize : Load16(p + kDataHeader + 2 * (r - 1)) & 0x1FFF;
    if (begin > end || end > kPageSize) Fail("bad row extent on page " + std::to_string(n));
    return {begin, end};
  }
  std::vector<std::uint8_t> Row(RowPointer where) {
    const auto [begin, end] = RowExtent(where.page, where.row);
    const std::uint8_t* p = page(where.page);
    return std::vector<std::uint8_t>(p + begin, p + end);
  }
  std::uint8_t* RowBytes(RowPointer where) {
    return page(where.page) + RowExtent(where.page, where.row).first;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A data page being filled from its end, as Jet lays rows out.
class DataPageBuilder {
 public:
  explicit DataPageBuilder(std::uint32_t owner) : image_(kPageSize, 0) {
    image_[0] = 0x01;
    image_[1] = 0x01;
    Store32(&image_[4], owner);
  }
  std::size_t rows() const { return rows_; }
  std::size_t used() const { return kPageSize - low_ + 2 * rows_; }
  bool Fits(std::size_t length, std::size_t budget) const {
    return rows_ < kMaxRowsPerPage && used() + length + 2 <= budget;
  }
  std::uint8_t Add(const std::vector<std::uint8_t>& row) {
    low_ -= row.size();
    std::copy(row.begin(), row.end(), image_.begin() + static_cast<std::ptrdiff_t>(low_));
    Store16(&image_[kDataHeader + 2 * rows_], static_cast<std::uint32_t>(low_));
    return static_cast<std::uint8_t>(rows_++);
  }
  std::vector<std::uint8_t> Finish() {
    Store16(&image_[kDataRowCount], static_cast<std::uint32_t>(rows_));
    Store16(&image_[2], static_cast<std::uint32_t>(kPageSize - kDataHeader - used()));
    return image_;
  }

 private:
  std::vector<std::uint8_t> image_;
  std::size_t low_ = kPageSize;
  std::size_t rows_ = 0;
};

struct Column {
  std::uint8_t type;
  std::uint16_t number;
  std::uint16_t var_index;
  bool fixed;
  std::uint16_t fixed_offset;
};

// A one-page table definition, parsed as far as the clone needs: its
// columns, and where its usage-map pointers are.
struct Definition {
  std::vector<std::uint8_t> bytes;  // the whole page
  std::map<std::string, Column> columns;
  std::vector<std::size_t> map_pointer_offsets;  // owned, free, then section 7's
};

// For the catalog (template false) only the columns are read, from the
// first page (the catalog's columns are described there in every file).
Definition ReadDefinition(File& file, std::uint32_t n, bool template_table) {
  const std::uint8_t* p = file.page(n);
  if (p[0] != 0x02) Fail("page " + std::to_string(n) + " is not a table definition");
  Definition d;
  d.bytes.assign(p, p + kPageSize);
  const std::size_t length = Load32(p + 8);
  const bool single = Load32(p + 4) == 0 && length <= kPageSize;
  if (template_table && !single) Fail("the template table's definition spans pages");
  const std::size_t limit = single ? length : kPageSize;
  const std::size_t columns = Load16(p + 45);
  const std::size_t logical = Load32(p + 47);
  const std::size_t real = Load32(p + 51);
  d.map_pointer_offsets = {55, 59};
  std::size_t at = 63 + 12 * real;
  std::vector<Column> descriptors;
  for (std::size_t i = 0; i < columns; ++i, at += 25) {
    if (at + 25 > limit) Fail("column descriptors past the definition");
    descriptors.push_back({p[at], Load16(p + at + 5), Load16(p + at + 7), (p[at + 15] & 0x01) != 0,
                           Load16(p + at + 21)});
  }
  for (std::size_t i = 0; i < columns; ++i) {
    if (at + 2 > limit) Fail("column names past the definition");
    const std::size_t n_bytes = Load16(p + at);
    std::string name;
    for (std::size_t k = 0; k + 1 < n_bytes; k += 2)
      name.push_back(static_cast<char>(p[at + 2 + k]));
    d.columns[name] = descriptors[i];
    at += 2 + n_bytes;
  }
  if (!template_table) return d;
  if (real != 0 || logical != 0) Fail("the template table has indexes");
  for (; at + 2 <= limit; at += 10) {
    if (Load16(p + at) == 0xFFFF) return d;
    d.map_pointer_offsets.push_back(at + 2);
    d.map_pointer_offsets.push_back(at + 6);
  }
  Fail("the template table's long-value maps have no end");
}

// A Jet 4 row ends with its variable offsets (last to first, after the
// end-of-data offset), the variable column count V and the null mask.
struct RowShape {
  std::size_t mask_bytes = 0;
  std::size_t var_count = 0;
  std::size_t end = 0;  // row length

  // Where variable value k begins and ends; value V-1 ends at end-of-data.
  std::size_t VarBegin(const std::vector<std::uint8_t>& row, std::size_t k) const {
    return Load16(&row[end - mask_bytes - 4 - 2 * k]);
  }
  std::size_t VarEnd(const std::vector<std::uint8_t>& row, std::size_t k) const {
    return VarBegin(row, k + 1);
  }
  bool Present(const std::vector<std::uint8_t>& row, std::uint16_t number) const {
    return (row[end - mask_bytes + number / 8] >> (number % 8) & 1) != 0;
  }
};

// One live row of the catalog, with its name's characters located.
struct CatalogRow {
  RowPointer where;
  std::vector<std::uint8_t> bytes;
  RowShape shape;
  std::size_t name_begin = 0, name_end = 0;
  std::size_t name_char_size = 2;  // 1 when compressed (after FF FE)

  std::string Name() const {
    std::string name;
    for (std::size_t k = name_begin; k < name_end; k += name_char_size) {
      name.push_back(static_cast<char>(bytes[k]));  // ASCII names only
    }
    return name;
  }
  std::uint32_t Fixed32(const Column& c) const { return Load32(&bytes[2 + c.fixed_offset]); }
  std::uint16_t Fixed16(const Column& c) const { return Load16(&bytes[2 + c.fixed_offset]); }
};

// Calls visit(row) for every live row of the catalog's pages, in page
// order (the order the engine lists them in for this file's layout).
template <typename Visit>
void ForEachCatalogRow(File& file, const Definition& catalog, Visit visit) {
  const Column& name = catalog.columns.at("Name");
  for (std::uint32_t n = 3; n < file.page_count(); ++n) {
    const std::uint8_t* p = file.page(n);
    if (p[0] != 0x01 || Load32(p + 4) != kCatalogDefinitionPage) continue;
    for (std::size_t r = 0; r < Load16(p + kDataRowCount); ++r) {
      if (Load16(p + kDataHeader + 2 * r) & 0xC000) continue;  // deleted or moved away
      CatalogRow row;
      row.where = {n, static_cast<std::uint8_t>(r)};
      row.bytes = file.Row(row.where);
      RowShape& s = row.shape;
      s.end = row.bytes.size();
      if (s.end < 4) Fail("catalog row too short");
      s.mask_bytes = (Load16(row.bytes.data()) + 7u) / 8;
      if (s.mask_bytes + 4 > s.end) Fail("catalog row too short");
      s.var_count = Load16(&row.bytes[s.end - s.mask_bytes - 2]);
      if (s.mask_bytes + 4 + 2 * s.var_count > s.end) Fail("catalog row too short");
      if (name.var_index >= row.shape.var_count || !row.shape.Present(row.bytes, name.number))
        continue;
      row.name_begin = row.shape.VarBegin(row.bytes, name.var_index);
      row.name_end = row.shape.VarEnd(row.bytes, name.var_index);
      if (row.name_end - row.name_begin >= 2 && row.bytes[row.name_begin] == 0xFF &&
          row.bytes[row.name_begin + 1] == 0xFE) {
        row.name_begin += 2;
        row.name_char_size = 1;
      }
      visit(row);
    }
  }
}

bool IsListedTable(const CatalogRow& row, const Definition& catalog) {
  return row.Fixed16(catalog.columns.at("Type")) == 1 &&
         (row.Fixed32(catalog.columns.at("Flags")) & 0x80000002) == 0 &&
         row.Name().rfind("MSys", 0) != 0;
}

// TABLE's catalog row, checked that a copy of it can stand alone.
CatalogRow FindTemplateRow(File& file, const Definition& catalog, const std::string& table) {
  std::optional<CatalogRow> found;
  ForEachCatalogRow(file, catalog, [&](const CatalogRow& row) {
    if (row.Fixed16(catalog.columns.at("Type")) == 1 && row.Name() == table) found = row;
  });
  if (!found) Fail("no table named " + table);
  // A long value outside the row would be shared by every copy.
  for (const auto& [name, c] : catalog.columns) {
    if ((c.type != 0x0B && c.type != 0x0C) || !found->shape.Present(found->bytes, c.number))
      continue;
    if (name == "LvProp") Fail(table + " has a property blob; choose a table without one");
    const std::size_t begin = found->shape.VarBegin(found->bytes, c.var_index);
    if (begin + 4 > found->bytes.size() || (found->bytes[begin + 3] & 0x80) == 0) {
      Fail(table + "'s catalog row has a long value outside the row (" + name + ")");
    }
  }
  return *found;
}

// Marks page n used in the global map, whose set bits mean free. A page
// outside what the map describes is left alone: the engine takes such a
// page of the file as used.
void MarkUsedInGlobalMap(File& file, std::uint32_t n) {
  std::uint8_t* map = file.RowBytes({kGlobalMapPage, 0});
  const auto [begin, end] = file.RowExtent(kGlobalMapPage, 0);
  if (end - begin < 5) Fail("global map too short");
  if (map[0] == 0x00) {
    const std::uint32_t first = Load32(map + 1);
    if (n < first || n - first >= 8 * (end - begin - 5)) return;  // not described
    map[5 + (n - first) / 8] &= static_cast<std::uint8_t>(~(1u << ((n - first) % 8)));
    return;
  }
  const std::size_t slot = n / kPagesPerBitmap;
  if (1 + 4 * slot + 4 > end - begin) return;
  const std::uint32_t bitmap = Load32(map + 1 + 4 * slot);
  if (bitmap == 0 || static_cast<std::int32_t>(bitmap) < 0) return;  // not described
  const std::uint32_t bit = n % kPagesPerBitmap;
  file.page(bitmap)[4 + bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
}

// Sets the bit of each page in a reference map, adding bitmap pages where
// a range has none.
void AddToReferenceMap(File& file, RowPointer where, const std::vector<std::uint32_t>& pages) {
  const auto [begin, end] = file.RowExtent(where.page, where.row);
  if (file.page(where.page)[begin] != 0x01)
    Fail("the catalog's owned-pages map is not a reference map");
  for (std::uint32_t n : pages) {
    const std::size_t slot = n / kPagesPerBitmap;
    if (1 + 4 * slot + 4 > end - begin)
      Fail("the catalog's owned-pages map cannot reach page " + std::to_string(n));
    std::uint32_t bitmap = Load32(file.RowBytes(where) + 1 + 4 * slot);
    if (bitmap == 0 || static_cast<std::int32_t>(bitmap) < 0) {
      std::vector<std::uint8_t> image(kPageSize, 0);
      image[0] = 0x05;
      image[1] = 0x01;
      bitmap = file.Append(image);
      MarkUsedInGlobalMap(file, bitmap);
      Store32(file.RowBytes(where) + 1 + 4 * slot, bitmap);
    }
    const std::uint32_t bit = n % kPagesPerBitmap;
    file.page(bitmap)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
}

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(std::string("cannot read ") + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: many_tables_file TEMPLATE.mdb TABLE COUNT OUT.mdb\n");
    return 2;
  }
  try {
    File file(ReadFile(argv[1]));
    const std::string table = argv[2];
    const long wanted = std::strtol(argv[3], nullptr, 10);
    const Definition catalog = ReadDefinition(file, kCatalogDefinitionPage, false);
    for (const char* needed : {"Id", "Type", "Name", "Flags", "LvProp"}) {
      if (!catalog.columns.count(needed)) Fail(std::string("the catalog has no column ") + needed);
    }
    const CatalogRow tmpl = FindTemplateRow(file, catalog, table);
    const Column& id = catalog.columns.at("Id");
    const Definition definition = ReadDefinition(file, tmpl.Fixed32(id) & 0xFFFFFF, true);
    int existing = 0;
    ForEachCatalogRow(file, catalog,
                      [&](const CatalogRow& row) { existing += IsListedTable(row, catalog); });
    if (wanted < existing) Fail("the template has " + std::to_string(existing) + " tables already");
    const std::size_t copies = static_cast<std::size_t>(wanted - existing);
    const std::size_t name_chars = (tmpl.name_end - tmpl.name_begin) / tmpl.name_char_size;
    if (std::to_string(wanted).size() + 1 > name_chars)
      Fail("the template's name is too short for the numbers");

    // The template's maps, copied for every table: they must be empty.
    std::vector<std::vector<std::uint8_t>> map_rows;
    for (std::size_t offset : definition.map_pointer_offsets) {
      std::vector<std::uint8_t> row =
          file.Row(RowPointer::Decode(Load32(&definition.bytes[offset])));
      // Inline (0x00: first page, bitmap) or reference (0x01: bitmap pages).
      if (row.size() < 5 || row[0] > 0x01) Fail("the template table has a damaged usage map");
      const std::size_t first_bit = row[0] == 0x00 ? 5 : 1;
      if (std::any_of(row.begin() + first_bit, row.end(), [](std::uint8_t b) { return b != 0; })) {
        Fail("the template table is not empty");
      }
      map_rows.push_back(std::move(row));
    }

    // Pages in the order they are appended: usage-map holders, then each
    // table's definition, then the catalog's pages.
    const std::uint32_t first_new = file.page_count();
    const std::size_t holder_pages = (copies + kMapsPerHolderPage - 1) / kMapsPerHolderPage;
    std::vector<std::uint32_t> new_pages;
    std::vector<std::vector<RowPointer>> maps_of(copies);
    for (std::size_t h = 0; h < holder_pages; ++h) {
      DataPageBuilder holder(0);
      const std::uint32_t page = first_new + static_cast<std::uint32_t>(h);
      for (std::size_t c = h * kMapsPerHolderPage;
           c < std::min(copies, (h + 1) * kMapsPerHolderPage); ++c) {
        for (const auto& row : map_rows) maps_of[c].push_back({page, holder.Add(row)});
      }
      new_pages.push_back(file.Append(holder.Finish()));
    }
    std::vector<std::uint32_t> tdef_of(copies);
    for (std::size_t c = 0; c < copies; ++c) {
      std::vector<std::uint8_t> image = definition.bytes;
      for (std::size_t m = 0; m < definition.map_pointer_offsets.size(); ++m) {
        Store32(&image[definition.map_pointer_offsets[m]], maps_of[c][m].Encode());
      }
      tdef_of[c] = file.Append(image);
      new_pages.push_back(tdef_of[c]);
    }
    std::vector<std::uint32_t> catalog_pages;
    std::optional<DataPageBuilder> page;
    for (std::size_t c = 0; c < copies; ++c) {
      std::vector<std::uint8_t> row = tmpl.bytes;
      Store32(&row[2 + id.fixed_offset], tdef_of[c]);
      std::string name = std::to_string(existing + 1 + static_cast<long>(c));
      name = "T" + std::string(name_chars - 1 - name.size(), '0') + name;
      for (std::size_t k = 0; k < name_chars; ++k) {
        row[tmpl.name_begin + k * tmpl.name_char_size] = static_cast<std::uint8_t>(name[k]);
        if (tmpl.name_char_size == 2) row[tmpl.name_begin + 2 * k + 1] = 0;
      }
      if (page && !page->Fits(row.size(), kCatalogPageFill)) {
        catalog_pages.push_back(file.Append(page->Finish()));
        page.reset();
      }
      if (!page) page.emplace(kCatalogDefinitionPage);
      page->Add(row);
    }
    if (page) catalog_pages.push_back(file.Append(page->Finish()));
    new_pages.insert(new_pages.end(), catalog_pages.begin(), catalog_pages.end());

    AddToReferenceMap(file, RowPointer::Decode(Load32(file.page(kCatalogDefinitionPage) + 55)),
                      catalog_pages);
    for (std::uint32_t n : new_pages) MarkUsedInGlobalMap(file, n);
    // The catalog's row count (advisory; Jet keeps it up to date).
    std::uint8_t* catalog_page = file.page(kCatalogDefinitionPage);
    Store32(catalog_page + 16, Load32(catalog_page + 16) + static_cast<std::uint32_t>(copies));

    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes().data()),
              static_cast<std::streamsize>(file.bytes().size()));
    if (!out.flush()) Fail(std::string("cannot write ") + argv[4]);
    std::printf("%s: %ld tables (%zu copies of %s), %u pages\n", argv[4], wanted, copies,
                table.c_str(), file.page_count());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "many_tables_file: %s\n", error.what());
    return 1;
  }
}
