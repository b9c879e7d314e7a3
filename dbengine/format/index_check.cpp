/*
 * Checks that each real index of a table agrees with the table's live rows and with its own tree.
 * CheckIndexes walks every row once and records, for each column any index names, what that row's
 * value makes in a key (ValueFacts), keyed by the row's slot. Then, for each real index, it reads
 * the tree, runs CheckTree, compares the usage map with the tree's pages, splits each leaf key and
 * compares its segments with the row facts, and finally sweeps the rows for missing or unexpected
 * entries. Disagreements go through Report into that index's IndexCheck, while a read that fails
 * ends the whole call with its status.
 */
#include "dbengine/format/index_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "dbengine/format/column_type.h"
#include "dbengine/format/index_key.h"
#include "dbengine/format/index_tree.h"
#include "dbengine/format/row.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/format/usage_map.h"

namespace azl::jet {
namespace {

// Cap per index on recorded problems; later ones are dropped, but ok() stays false once the first
// is in.
constexpr std::size_t kMaxProblems = 20;
// Type byte of a Boolean column, whose value FactsOf takes from view.Present rather than from the
// row's bytes.
constexpr std::uint8_t kColBoolean = 0x01;

// What a row's value of an indexed column makes in a key.
struct ValueFacts {
  // The kind picks the ExpectedSegment branch: kText and kOther have no segment that can be built
  // here, only weaker checks.
  enum class Kind { kNull, kZeroLength, kFixed, kBoolean, kText, kOther };
  Kind kind = Kind::kNull;
  std::vector<std::uint8_t> stored;  // kFixed: the row's bytes
  bool yes = false;                  // kBoolean
  std::string text;                  // kText
};

// Everything the index pass needs from one live row, so the rows are walked once for all indexes.
struct RowFacts {
  std::vector<ValueFacts> values;  // by place in IndexedColumns
  // Counted up while entries are matched: reaching 2 reports a duplicate once, and 0 after the
  // pass means the row has no entry.
  std::vector<std::uint32_t> hits;  // entries naming the row, per real index
};

// E.g. slot page 17, row 3 gives "row 3 of page 17".
std::string RowName(RowPointer row) {
  return "row " + std::to_string(row.row.value()) + " of page " + std::to_string(row.page.value());
}

// Wraps an IndexCheck so every problem is cut at kMaxProblems.
class Report {
 public:
  explicit Report(IndexCheck& check) : check_(check) {}
  void Add(std::string problem) {
    if (check_.problems.size() < kMaxProblems) check_.problems.push_back(std::move(problem));
  }

 private:
  IndexCheck& check_;
};

Result<ValueFacts> FactsOf(PageSource& pages, const RowData& row, const RowView& view,
                           const ColumnDef& column, const TextCodec& codec) {
  ValueFacts f;
  // A Boolean never has the kNull kind; Present alone decides yes or no.
  if (column.type == kColBoolean) {
    f.kind = ValueFacts::Kind::kBoolean;
    f.yes = view.Present(column);
    return f;
  }
  auto value = view.Value(column);
  if (!value.ok()) return value.status();
  // An absent value leaves the kind at its default, kNull.
  if (!*value) return f;
  const Bytes bytes = row.bytes().subspan((*value)->offset, (*value)->length);
  // Text and memo first set apart the zero-length value, whose segment is known; non-empty memo
  // becomes kOther, and non-empty text keeps its decoded form so equal texts can be compared
  // later.
  if (column.type == kColText || column.type == kColMemo) {
    auto empty = IsZeroLengthValue(pages, row, column, **value, codec);
    if (!empty.ok()) return empty.status();
    if (*empty) {
      f.kind = ValueFacts::Kind::kZeroLength;
    } else if (column.type == kColText) {
      f.kind = ValueFacts::Kind::kText;
      f.text = codec.Decode(bytes);
    } else {
      f.kind = ValueFacts::Kind::kOther;
    }
    return f;
  }
  // Used only as a test of whether this type's segment can be built; the raw bytes are kept so
  // ExpectedSegment can build it later in the index's own direction.
  if (FixedValueSegment(column.type, true, bytes)) {
    f.kind = ValueFacts::Kind::kFixed;
    f.stored.assign(bytes.begin(), bytes.end());
    return f;
  }
  f.kind = ValueFacts::Kind::kOther;
  return f;
}

// The columns any index of the table names, each once.
struct IndexedColumns {
  std::vector<const ColumnDef*> columns;
  std::map<std::uint16_t, std::size_t> place;  // column number -> place

  // Places follow first appearance across the real indexes; a column number with no ColumnDef gets
  // no place, which CheckIndexes then reports against the index.
  explicit IndexedColumns(const TableDefinition& table) {
    for (const RealIndex& index : table.indexes.real) {
      for (const IndexColumn& c : index.columns) {
        if (place.count(c.column_number) != 0) continue;
        for (const ColumnDef& d : table.columns) {
          if (d.number != c.column_number) continue;
          place[c.column_number] = columns.size();
          columns.push_back(&d);
        }
      }
    }
  }
};

// The segment a value must have, where it can be said; nothing where only
// its kind can be checked.
std::optional<std::vector<std::uint8_t>> ExpectedSegment(const ValueFacts& f,
                                                         const ColumnDef& column, bool ascending,
                                                         const FormatLayout& layout) {
  // Returns a known segment for Null, zero-length text, fixed values and Booleans, and nullopt
  // where the segment depends on a sort order or type not handled here.
  switch (f.kind) {
    case ValueFacts::Kind::kNull: return std::vector<std::uint8_t>{NullSegment(ascending)};
    case ValueFacts::Kind::kZeroLength: return ZeroLengthTextSegment(layout, ascending);
    case ValueFacts::Kind::kFixed: return FixedValueSegment(column.type, ascending, f.stored);
    case ValueFacts::Kind::kBoolean: return BooleanSegment(f.yes, ascending);
    case ValueFacts::Kind::kText:
    case ValueFacts::Kind::kOther: return std::nullopt;
  }
  return std::nullopt;
}

// The leaf a search for `e` from the root reaches: on each intermediate
// page the child of the first entry not below `e`, else the tail.
PageNo Descend(const std::unordered_map<std::uint32_t, const IndexPage*>& nodes, PageNo root,
               const IndexEntry& e) {
  PageNo at = root;
  // The depth bound keeps a looping tree from running forever: it then yields None, which matches
  // no leaf; a page missing from nodes is taken to be the leaf reached.
  for (std::size_t depth = 0; depth < kMaxIndexDepth; ++depth) {
    auto it = nodes.find(at.value());
    if (it == nodes.end()) return at;
    const std::vector<IndexEntry>& entries = it->second->entries;
    // Since each intermediate entry is its child's last entry, the first entry not below e names
    // the child that must hold e.
    auto next = std::lower_bound(entries.begin(), entries.end(), e, EntryLess);
    if (next != entries.end()) {
      at = next->child;
    } else if (!it->second->tail.is_none()) {
      at = it->second->tail;
    } else {
      // With no tail, a key above every entry still goes to the last child.
      at = entries.back().child;
    }
  }
  return PageNo::None();
}

void CheckTree(const IndexTree& tree, Report& report) {
  // EntryLess must hold strictly, so two equal adjacent entries are reported too.
  for (std::size_t i = 1; i < tree.entries.size(); ++i) {
    if (!EntryLess(tree.entries[i - 1], tree.entries[i])) {
      report.Add("entries out of order at " + RowName(tree.entries[i].row));
    }
  }
  for (std::size_t i = 0; i < tree.leaves.size(); ++i) {
    // Expected neighbours are the leaves before and after in walk order, with None at both ends.
    const PageNo prev = i == 0 ? PageNo::None() : tree.leaves[i - 1];
    const PageNo next = i + 1 == tree.leaves.size() ? PageNo::None() : tree.leaves[i + 1];
    if (tree.leaf_prev[i] != prev || tree.leaf_next[i] != next) {
      report.Add("leaf page " + std::to_string(tree.leaves[i].value()) +
                 " is not linked to its neighbours");
    }
    const std::size_t end = i + 1 < tree.leaves.size() ? tree.leaf_begin[i + 1] : tree.entries.size();
    // Only the root leaf may be empty, as in a table with no rows.
    if (end == tree.leaf_begin[i] && tree.leaves[i] != tree.root) {
      report.Add("leaf page " + std::to_string(tree.leaves[i].value()) + " is empty");
    }
  }

  // The last entry under each page: children come after their parents in
  // walk order, so going backwards meets every child first.
  std::unordered_map<std::uint32_t, const IndexEntry*> last;
  // Seeds the map with each non-empty leaf's final entry.
  for (std::size_t i = 0; i < tree.leaves.size(); ++i) {
    const std::size_t end = i + 1 < tree.leaves.size() ? tree.leaf_begin[i + 1] : tree.entries.size();
    if (end > tree.leaf_begin[i]) last[tree.leaves[i].value()] = &tree.entries[end - 1];
  }
  for (auto node = tree.nodes.rbegin(); node != tree.nodes.rend(); ++node) {
    for (std::size_t i = 0; i < node->entries.size(); ++i) {
      const IndexEntry& e = node->entries[i];
      if (i > 0 && !EntryLess(node->entries[i - 1], e)) {
        report.Add("intermediate page " + std::to_string(node->number.value()) + " out of order");
      }
      auto child = last.find(e.child.value());
      if (child == last.end() || child->second->key != e.key ||
          child->second->row.Encode() != e.row.Encode()) {
        report.Add("intermediate page " + std::to_string(node->number.value()) +
                   " does not end its entry for page " + std::to_string(e.child.value()) +
                   " with that page's last entry");
      }
    }
    // A node's own last entry is that of its tail, or of its last entry's child when there is no
    // tail; storing it lets the parent, met later in the reverse walk, check against it.
    const PageNo final_child = node->tail.is_none() ? node->entries.back().child : node->tail;
    if (auto f = last.find(final_child.value()); f != last.end()) {
      last[node->number.value()] = f->second;
    }
  }

  std::unordered_map<std::uint32_t, const IndexPage*> nodes;
  for (const IndexPage& n : tree.nodes) nodes[n.number.value()] = &n;
  std::size_t leaf = 0;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    while (leaf + 1 < tree.leaves.size() && tree.leaf_begin[leaf + 1] <= i) ++leaf;
    if (Descend(nodes, tree.root, tree.entries[i]) != tree.leaves[leaf]) {
      report.Add("a search from the root misses the entry for " + RowName(tree.entries[i].row));
    }
  }
}

}  // namespace

std::vector<std::string> CheckIndexTree(const IndexTree& tree) {
  // A scratch IndexCheck gives CheckIndexTree the same problem cap as CheckIndexes.
  IndexCheck check;
  Report report(check);
  CheckTree(tree, report);
  return check.problems;
}

Result<std::vector<IndexCheck>> CheckIndexes(PageSource& pages, const TableDefinition& table,
                                             const TextCodec& codec) {
  const FormatLayout& layout = pages.layout();
  const TableIndexes& indexes = table.indexes;
  std::vector<IndexCheck> checks(indexes.real.size());
  // No real index means no row walk at all.
  if (indexes.real.empty()) return checks;

  const IndexedColumns indexed(table);
  std::unordered_map<std::uint32_t, RowFacts> rows;
  const bool has_variable = table.has_variable_columns();
  Status walked = ForEachRow(pages, table, [&](const RowData& row) -> Status {
    auto view = RowView::Parse(row.bytes(), layout, has_variable, row.location.page.value(),
                               row.location.offset);
    if (!view.ok()) return view.status();
    RowFacts facts;
    facts.hits.assign(indexes.real.size(), 0);
    for (const ColumnDef* column : indexed.columns) {
      auto f = FactsOf(pages, row, *view, *column, codec);
      if (!f.ok()) return f.status();
      facts.values.push_back(std::move(*f));
    }
    // Rows are keyed by slot, not by where their bytes lie, because index entries name the slot.
    const RowPointer slot{row.location.slot_page, row.location.slot_row};
    rows.emplace(slot.Encode(), std::move(facts));
    return Status::Ok();
  });
  if (!walked.ok()) return walked;

  for (const RealIndex& index : indexes.real) {
    // Reports are placed by index number, not by the order indexes are listed.
    IndexCheck& check = checks[index.number];
    check.name = indexes.NameOf(index.number);
    Report report(check);

    std::vector<KeyColumn> key_columns;
    std::vector<std::size_t> places;
    for (const IndexColumn& c : index.columns) {
      auto p = indexed.place.find(c.column_number);
      // One missing column stops the key build; the problem makes check.ok() false, so the tree is
      // not read.
      if (p == indexed.place.end()) {
        report.Add("names column " + std::to_string(c.column_number) + ", which the table lacks");
        break;
      }
      places.push_back(p->second);
      key_columns.push_back({indexed.columns[p->second]->type, c.ascending});
    }
    if (!check.ok()) continue;

    auto tree = ReadIndexTree(pages, table.page, index.root);
    // A tree or usage map that does not read fails the whole call rather than one index.
    if (!tree.ok()) return tree.status();
    check.entries = tree->entries.size();
    CheckTree(*tree, report);
    auto owned = ReadUsageMap(pages, index.usage_map);
    if (!owned.ok()) return owned.status();
    std::vector<PageNo> tree_pages = tree->pages;
    // The tree's pages are sorted before comparing, so the order the tree was walked in does not
    // matter.
    std::sort(tree_pages.begin(), tree_pages.end());
    if (*owned != tree_pages) {
      report.Add("its usage map names " + std::to_string(owned->size()) +
                 " pages, its tree has " + std::to_string(tree_pages.size()));
    }

    // Equal texts make equal segments: the first segment seen for each
    // (column place, text) pair.
    std::map<std::pair<std::size_t, std::string>, std::vector<std::uint8_t>> text_segments;
    const IndexEntry* previous = nullptr;
    bool previous_all_null = false;
    for (const IndexEntry& e : tree->entries) {
      auto split = SplitKey(e.key, key_columns, layout);
      if (!split.ok()) {
        report.Add("the key of " + RowName(e.row) + " does not split: " + split.status().message());
        continue;
      }
      const bool all_null = std::all_of(split->begin(), split->end(),
                                        [](const KeySegment& s) { return s.null; });
      // Entries are sorted, so equal keys are adjacent and only neighbours need comparing; keys
      // that are all Null may repeat.
      if (index.unique() && previous != nullptr && previous->key == e.key && !all_null &&
          !previous_all_null) {
        report.Add("unique index holds the same key for " + RowName(previous->row) + " and " +
                   RowName(e.row));
      }
      previous = &e;
      previous_all_null = all_null;

      auto row = rows.find(e.row.Encode());
      if (row == rows.end()) {
        report.Add("an entry names " + RowName(e.row) + ", which is no live row");
        continue;
      }
      // Counted per index, so a row's entries in other indexes do not count here.
      if (++row->second.hits[index.number] == 2) {
        report.Add(RowName(e.row) + " has more than one entry");
      }
      for (std::size_t k = 0; k < places.size(); ++k) {
        const ValueFacts& f = row->second.values[places[k]];
        const KeySegment& s = (*split)[k];
        const Bytes segment = Bytes(e.key).subspan(s.offset, s.length);
        const ColumnDef& column = *indexed.columns[places[k]];
        const bool ascending = key_columns[k].ascending;
        bool agrees = true;
        if (auto expected = ExpectedSegment(f, column, ascending, layout)) {
          agrees = std::equal(segment.begin(), segment.end(), expected->begin(), expected->end());
        } else {
          // With no known segment the value must still be one: not Null, and for text not the
          // zero-length segment.
          const auto empty = ZeroLengthTextSegment(layout, ascending);
          agrees = !s.null && !(f.kind == ValueFacts::Kind::kText && empty &&
                                std::equal(segment.begin(), segment.end(), empty->begin(),
                                           empty->end()));
          if (agrees && f.kind == ValueFacts::Kind::kText) {
            // The first segment for a (place, text) pair is recorded; any later one for the same
            // text must match it byte for byte.
            auto [at, fresh] = text_segments.try_emplace({places[k], f.text},
                                                         segment.begin(), segment.end());
            agrees = fresh || std::equal(segment.begin(), segment.end(), at->second.begin(),
                                         at->second.end());
          }
        }
        if (!agrees) {
          report.Add("the key of " + RowName(e.row) + " does not hold its value of " + column.name);
        }
      }
    }

    // Rows no entry named still have hits at 0, so this sweep finds rows missing from the index.
    for (const auto& [slot, facts] : rows) {
      bool all_null = true;
      for (std::size_t place : places) {
        all_null = all_null && facts.values[place].kind == ValueFacts::Kind::kNull;
      }
      // A row is left out only when the index ignores Nulls and every key column is Null; those
      // rows must have no entry.
      const bool belongs = !(index.ignores_nulls() && all_null);
      check.rows += belongs ? 1 : 0;
      if (belongs && facts.hits[index.number] == 0) {
        report.Add(RowName(RowPointer::Decode(slot)) + " has no entry");
      } else if (!belongs && facts.hits[index.number] != 0) {
        report.Add(RowName(RowPointer::Decode(slot)) + " is all Null and yet has an entry");
      }
    }
  }
  return checks;
}

}  // namespace azl::jet
