#include "dbengine/format/index_def.h"

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

// The parts of the index sections that differ by version; every other
// offset follows from them.
struct IndexSectionLayout {
  std::size_t block_lead;     // unknown bytes before a column block's slots
  std::size_t flags_gap;      // unknown bytes between the root and the flags
  std::size_t logical_lead;   // unknown bytes before a logical entry's number
};

constexpr IndexSectionLayout kJet3Sections{0, 0, 0};
constexpr IndexSectionLayout kJet4Sections{4, 4, 4};

const IndexSectionLayout& SectionsOf(const FormatLayout& layout) {
  return layout.version == JetVersion::kJet3 ? kJet3Sections : kJet4Sections;
}

constexpr std::size_t kUniqueCountInEntry = 4;
constexpr std::size_t kColumnSlotSize = 3;
constexpr std::size_t kLogicalKindAfterNumber = 19;

// Whether `count` items of `size` bytes could still follow in `r`: a count
// read from the file is checked before anything is sized by it.
bool Fits(const ByteReader& r, std::size_t count, std::size_t size) {
  return size == 0 || count <= r.remaining() / size;
}

}  // namespace

std::vector<const LogicalIndex*> TableIndexes::LogicalOf(std::size_t real_number) const {
  std::vector<const LogicalIndex*> out;
  for (const LogicalIndex& l : logical) {
    if (l.real_index == real_number) out.push_back(&l);
  }
  return out;
}

bool TableIndexes::BacksPrimaryKey(std::size_t real_number) const {
  for (const LogicalIndex* l : LogicalOf(real_number)) {
    if (l->primary_key()) return true;
  }
  return false;
}

std::string TableIndexes::NameOf(std::size_t real_number) const {
  const auto names = LogicalOf(real_number);
  return names.empty() ? "index " + std::to_string(real_number) : names.front()->name;
}

Result<TableIndexes> ParseIndexSections(Bytes definition, ByteReader& r,
                                        const IndexSectionOffsets& offsets,
                                        std::size_t real_count, std::size_t logical_count,
                                        PageNo page, const FormatLayout& layout,
                                        const TextCodec& codec) {
  const auto fail = [&](std::size_t offset, const char* what) {
    return Corrupt(page.value(), static_cast<std::int64_t>(offset), what);
  };
  const IndexSectionLayout& s = SectionsOf(layout);
  TableIndexes out;

  if (!Fits(r, real_count, layout.real_index_block_size)) {
    return fail(offsets.real_blocks, "index column blocks (count)");
  }
  out.real.resize(real_count);
  for (std::size_t i = 0; i < real_count; ++i) {
    RealIndex& x = out.real[i];
    x.number = i;
    const std::size_t at = r.offset();
    r.Skip(s.block_lead);
    for (std::size_t k = 0; k < kMaxIndexColumns; ++k) {
      const std::uint16_t number = r.U16();
      const std::uint8_t flags = r.U8();
      if (number != kUnusedIndexColumn) {
        x.columns.push_back({number, (flags & kIndexColumnAscending) != 0});
      }
    }
    x.usage_map = RowPointer::Decode(r.U32());
    x.root_offset = r.offset();
    x.root = PageNo(r.U32());
    r.Skip(s.flags_gap);
    x.flags = r.U8();
    r.Seek(at + layout.real_index_block_size);
    if (!r) return fail(at, "index column block");
    if (x.columns.empty()) return fail(at, "index column block (no column)");
    // The unique-entry count of section 1, which the definition's reader
    // has already passed over.
    const std::size_t entry = offsets.real_entries + i * layout.real_index_entry_size;
    if (entry + kUniqueCountInEntry + 4 > definition.size()) return fail(entry, "index entry");
    x.unique_entry_count = Load32(&definition[entry + kUniqueCountInEntry]);
  }

  if (!Fits(r, logical_count, layout.logical_index_entry_size)) {
    return fail(r.offset(), "logical index entries (count)");
  }
  out.logical.resize(logical_count);
  for (LogicalIndex& l : out.logical) {
    const std::size_t at = r.offset();
    r.Skip(s.logical_lead);
    l.number = r.U32();
    l.real_index = r.U32();
    r.Skip(kLogicalKindAfterNumber - 8);  // past the number and the real index
    l.kind = r.U8();
    r.Seek(at + layout.logical_index_entry_size);
    if (!r) return fail(at, "logical index entry");
    if (l.real_index >= real_count) return fail(at, "logical index entry (no such real index)");
  }
  for (LogicalIndex& l : out.logical) {
    const std::size_t n = layout.name_length_size == 1 ? r.U8() : r.U16();
    Bytes name = r.Span(n);
    if (!r) return fail(r.offset(), "index name");
    l.name = codec.Decode(name);
  }
  return out;
}

}  // namespace azl::jet
