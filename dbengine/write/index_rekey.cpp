#include "dbengine/write/index_rekey.h"

#include <algorithm>
#include <string>

#include "dbengine/format/index_key.h"

namespace azl::jet {
namespace {

std::string RowName(std::uint32_t slot) {
  const RowPointer p = RowPointer::Decode(slot);
  return "row " + std::to_string(p.row) + " of page " + std::to_string(p.page.value());
}

}  // namespace

bool IndexAllowsNull(const TableIndexes& indexes, const RealIndex& index) {
  return !index.required() && !indexes.BacksPrimaryKey(index.number);
}

bool IndexCovers(const RealIndex& index, const std::vector<std::uint16_t>& columns) {
  return std::any_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& c) {
    return std::find(columns.begin(), columns.end(), c.column_number) != columns.end();
  });
}

Result<std::vector<IndexEntry>> RekeyToNull(std::vector<IndexEntry> entries,
                                            const TableDefinition& table, const RealIndex& index,
                                            const NullTargets& targets,
                                            const FormatLayout& layout) {
  const std::string name = table.indexes.NameOf(index.number);
  std::vector<KeyColumn> key_columns;
  for (const IndexColumn& c : index.columns) {
    auto d = std::find_if(table.columns.begin(), table.columns.end(),
                          [&](const ColumnDef& def) { return def.number == c.column_number; });
    if (d == table.columns.end()) {
      return Corrupt(table.page.value(), -1, "index " + name + " (names a column the table lacks)");
    }
    key_columns.push_back({d->type, c.ascending});
  }

  std::size_t expected = 0;
  for (const auto& [slot, columns] : targets.empty) expected += IndexCovers(index, columns) ? 1 : 0;
  if (expected != 0 && !IndexAllowsNull(table.indexes, index)) {
    return Status::Error(Code::kCannotChange,
                         "index " + name + " does not allow Null in its fields");
  }
  static const std::vector<std::uint16_t> kNone;
  const auto columns_of = [](const NulledColumns& m, std::uint32_t slot) -> const auto& {
    auto it = m.find(slot);
    return it == m.end() ? kNone : it->second;
  };
  const auto has = [](const std::vector<std::uint16_t>& v, std::uint16_t n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };

  std::size_t found = 0;
  bool changed_any = false;
  std::vector<IndexEntry> kept;
  kept.reserve(entries.size());
  for (IndexEntry& e : entries) {
    const std::uint32_t slot = e.row.Encode();
    const std::vector<std::uint16_t>& empty = columns_of(targets.empty, slot);
    const std::vector<std::uint16_t>& null = columns_of(targets.null, slot);
    const bool from_empty = IndexCovers(index, empty);
    if (!from_empty && !IndexCovers(index, null)) {
      kept.push_back(std::move(e));
      continue;
    }
    found += from_empty ? 1 : 0;
    auto split = SplitKey(e.key, key_columns, layout);
    if (!split.ok()) {
      return Status::Error(split.status().code(), "index " + name + ", the entry of " +
                                                      RowName(slot) + ": " +
                                                      split.status().message());
    }
    std::vector<std::uint8_t> key;
    bool all_null = true;
    bool changed = false;
    for (std::size_t k = 0; k < split->size(); ++k) {
      const KeySegment& s = (*split)[k];
      const auto segment = e.key.begin() + static_cast<std::ptrdiff_t>(s.offset);
      const auto segment_end = segment + static_cast<std::ptrdiff_t>(s.length);
      const std::uint16_t column = index.columns[k].column_number;
      const bool was_empty = has(empty, column);
      if (!was_empty && !has(null, column)) {
        key.insert(key.end(), segment, segment_end);
        all_null = all_null && s.null;
        continue;
      }
      const auto zero_length = ZeroLengthTextSegment(layout, key_columns[k].ascending);
      if (!zero_length) {
        return Status::Error(Code::kNotSupported,
                             "index " + name +
                                 ": the key of a zero-length string is not known for this "
                                 "format (Access 97 and earlier)");
      }
      const bool holds_empty = std::equal(segment, segment_end, zero_length->begin(),
                                          zero_length->end());
      if (!holds_empty && (was_empty || !s.null)) {
        return Corrupt(-1, -1, "index " + name + " (the entry of " + RowName(slot) +
                                   " does not hold the row's value)");
      }
      changed = changed || holds_empty;
      key.push_back(NullSegment(key_columns[k].ascending));
    }
    changed_any = changed_any || changed;
    if (all_null && index.ignores_nulls()) continue;
    e.key = std::move(key);
    kept.push_back(std::move(e));
  }
  if (found != expected) {
    return Corrupt(-1, -1, "index " + name + " (a row with a zero-length string has no entry)");
  }
  if (!changed_any) return kept;

  std::sort(kept.begin(), kept.end(), EntryLess);
  if (index.unique()) {
    for (std::size_t i = 1; i < kept.size(); ++i) {
      if (kept[i].key != kept[i - 1].key) continue;
      auto split = SplitKey(kept[i].key, key_columns, layout);
      if (!split.ok()) return split.status();
      const bool all_null = std::all_of(split->begin(), split->end(),
                                        [](const KeySegment& s) { return s.null; });
      if (!all_null) {
        return Status::Error(Code::kCannotChange,
                             "unique index " + name + " would hold the same values twice (" +
                                 RowName(kept[i - 1].row.Encode()) + " and " +
                                 RowName(kept[i].row.Encode()) + ")");
      }
    }
  }
  return kept;
}

}  // namespace azl::jet
