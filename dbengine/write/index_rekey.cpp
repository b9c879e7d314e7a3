#include "dbengine/write/index_rekey.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "dbengine/format/index_key.h"

namespace azl::jet {
namespace {

std::string RowName(std::uint32_t slot) {
  const RowPointer p = RowPointer::Decode(slot);
  return "row " + std::to_string(p.row.value()) + " of page " + std::to_string(p.page.value());
}

// Sorts entries that come as a few ascending runs: the changed entries of
// an index keep the order of their old keys within each group of columns
// re-keyed alike, so a run per group. Adjacent runs are merged pairwise
// until one is left; input in no order at all falls back to a plain sort.
// No two entries are equal (each names its own row), so the result is the
// one order whichever way it is reached.
void SortRuns(std::vector<IndexEntry>& entries) {
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (EntryLess(entries[i], entries[i - 1])) bounds.push_back(i);
  }
  if (bounds.size() == 1) return;
  if (bounds.size() > 64) {
    std::sort(entries.begin(), entries.end(), EntryLess);
    return;
  }
  bounds.push_back(entries.size());
  const auto at = [&](std::size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(i); };
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t r = 0; r + 2 < bounds.size(); r += 2) {
      std::inplace_merge(at(bounds[r]), at(bounds[r + 1]), at(bounds[r + 2]), EntryLess);
      merged.push_back(bounds[r + 2]);
    }
    if (merged.back() != entries.size()) merged.push_back(entries.size());
    bounds = std::move(merged);
  }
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
                                            const FormatLayout& layout, bool* changed_out) {
  const std::string name = table.indexes.NameOf(index.number);
  if (changed_out != nullptr) *changed_out = false;
  std::size_t dropped = 0;
  std::vector<KeyColumn> key_columns;
  for (const IndexColumn& c : index.columns) {
    auto d = std::find_if(table.columns.begin(), table.columns.end(),
                          [&](const ColumnDef& def) { return def.number == c.column_number; });
    if (d == table.columns.end()) {
      return Corrupt(table.page.value(), -1, "index " + name + " (names a column the table lacks)");
    }
    key_columns.push_back({d->type, c.ascending});
  }

  std::vector<std::uint16_t> numbers;
  for (const IndexColumn& c : index.columns) numbers.push_back(c.column_number);
  const std::size_t expected = targets.empty.CountRows(numbers);
  if (expected != 0 && !IndexAllowsNull(table.indexes, index)) {
    return Status::Error(Code::kCannotChange,
                         "index " + name + " does not allow Null in its fields");
  }

  // Entries that keep their key stay in order, compacted to the front of
  // `entries` in place; the changed ones are sorted apart and merged in
  // from the back, so no second array of the whole index is made.
  std::size_t found = 0;
  std::size_t kept = 0;
  const auto keep = [&](std::size_t i) {
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  };
  std::vector<IndexEntry> changed;
  changed.reserve(expected + targets.null.size());
  // Each column's zero-length segment, found once rather than per entry.
  std::vector<std::optional<std::vector<std::uint8_t>>> zero_lengths;
  for (const KeyColumn& c : key_columns) {
    zero_lengths.push_back(ZeroLengthTextSegment(layout, c.ascending));
  }
  // Where each key column's segment comes from, per entry: kept, or made
  // Null from a zero-length string or from a Null already in the row.
  enum Source : std::uint8_t { kKept, kFromEmpty, kFromNull };
  std::vector<Source> sources(numbers.size());
  std::vector<KeySegment> segments(key_columns.size());
  // Counts held apart: the key bytes written below may alias anything, so
  // a vector's size read in the loop would be read again after each.
  const std::size_t count = entries.size();
  const std::size_t columns = numbers.size();
  for (std::size_t i = 0; i < count; ++i) {
    IndexEntry& e = entries[i];
    const std::uint32_t slot = e.row.Encode();
    const auto empty_row = targets.empty.Row(slot);
    const auto null_row = targets.null.Row(slot);
    if (empty_row.empty() && null_row.empty()) {
      keep(i);
      continue;
    }
    bool any_empty = false;
    bool any = false;
    for (std::size_t k = 0; k < columns; ++k) {
      sources[k] = RowColumns::HasColumn(empty_row, numbers[k])  ? kFromEmpty
                   : RowColumns::HasColumn(null_row, numbers[k]) ? kFromNull
                                                                 : kKept;
      any_empty = any_empty || sources[k] == kFromEmpty;
      any = any || sources[k] != kKept;
    }
    if (!any) {
      keep(i);
      continue;
    }
    found += any_empty ? 1 : 0;
    const Status split = SplitKeyInto(e.key, key_columns, layout, segments);
    if (!split.ok()) {
      return Status::Error(split.code(), "index " + name + ", the entry of " + RowName(slot) +
                                             ": " + split.message());
    }
    // The new key is written over the old in place: a Null segment is one
    // byte, never longer than the segment it replaces, so each segment is
    // read before anything is written over it.
    std::size_t written = 0;
    bool all_null = true;
    bool any_null = false;
    bool rekeyed = false;
    for (std::size_t k = 0; k < columns; ++k) {
      const KeySegment& s = segments[k];
      const std::uint8_t* segment = e.key.data() + s.offset;
      if (sources[k] == kKept) {
        if (written != s.offset) std::memmove(e.key.data() + written, segment, s.length);
        written += s.length;
        all_null = all_null && s.null;
        any_null = any_null || s.null;
        continue;
      }
      const auto& zero_length = zero_lengths[k];
      if (!zero_length) {
        return Status::Error(Code::kNotSupported,
                             "index " + name +
                                 ": the key of a zero-length string is not known for this "
                                 "format (Access 97 and earlier)");
      }
      const bool holds_empty = std::equal(segment, segment + s.length, zero_length->begin(),
                                          zero_length->end());
      if (!holds_empty && (sources[k] == kFromEmpty || !s.null)) {
        return Corrupt(-1, -1, "index " + name + " (the entry of " + RowName(slot) +
                                   " does not hold the row's value)");
      }
      rekeyed = rekeyed || holds_empty;
      any_null = true;
      e.key[written++] = NullSegment(key_columns[k].ascending);
    }
    e.key.resize(written);
    if (all_null && index.ignores_nulls()) {
      ++dropped;
      continue;
    }
    if (rekeyed && index.ignores_nulls() && columns > 1 && any_null) {
      return Status::Error(Code::kNotSupported,
                           "index " + name +
                               " ignores Nulls over several fields, and whether the engine keeps "
                               "a key that is Null in only some of them is not known");
    }
    if (!rekeyed) {
      // Every segment made Null was Null already: the key is as it was.
      keep(i);
      continue;
    }
    changed.push_back(std::move(e));
  }
  if (found != expected) {
    return Corrupt(-1, -1, "index " + name + " (a row with a zero-length string has no entry)");
  }
  if (changed_out != nullptr) *changed_out = !changed.empty() || dropped != 0;
  if (changed.empty()) {
    entries.resize(kept);
    return entries;
  }
  // Often in order already: in a one-column index the changed entries all
  // take the same Null key and keep their order of row.
  SortRuns(changed);
  // Merged from the largest down into the room after the kept ones: no
  // two entries are equal (each names its own row). The kept entries that
  // go after each changed one are found by galloping back from the last
  // placed (1, 2, 4... entries, then a binary search in the last step), so
  // a one-column index, whose changed entries all go to the front, takes a
  // few comparisons for each changed entry rather than one for each kept.
  // The room is the moved-from entries after the kept ones, less as many
  // as were dropped: kept in place rather than destroyed and made again.
  entries.resize(kept + changed.size());
  std::size_t from_kept = kept;
  std::size_t to = entries.size();
  const auto at = [&](std::size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(i); };
  for (std::size_t from_changed = changed.size(); from_changed-- > 0;) {
    const IndexEntry& c = changed[from_changed];
    // The kept entries after c: [first, from_kept).
    std::size_t first = from_kept;
    std::size_t step = 1;
    while (first > 0 && EntryLess(c, entries[first - 1])) {
      --first;
      const std::size_t probe = first > step ? first - step : 0;
      if (EntryLess(c, entries[probe])) {
        first = probe;
        step *= 2;
        continue;
      }
      // entries[probe] comes before c: the first after it lies in (probe, first].
      first = static_cast<std::size_t>(
          std::upper_bound(at(probe + 1), at(first), c, EntryLess) - entries.begin());
      break;
    }
    std::move_backward(at(first), at(from_kept), at(to));
    to -= from_kept - first;
    from_kept = first;
    entries[--to] = std::move(changed[from_changed]);
  }

  if (index.unique()) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
      if (entries[i].key != entries[i - 1].key) continue;
      auto split_again = SplitKey(entries[i].key, key_columns, layout);
      if (!split_again.ok()) return split_again.status();
      const bool all_null = std::all_of(split_again->begin(), split_again->end(),
                                        [](const KeySegment& s) { return s.null; });
      if (!all_null) {
        return Status::Error(Code::kCannotChange,
                             "unique index " + name + " would hold the same values twice (" +
                                 RowName(entries[i - 1].row.Encode()) + " and " +
                                 RowName(entries[i].row.Encode()) + ")");
      }
    }
  }
  return entries;
}

}  // namespace azl::jet
