// Re-keying entries whose zero-length strings become Null, on a hand-made
// table of two text columns (A, B) under indexes of every kind the rules
// tell apart; keys written out by hand from the documented segments.
#include "dbengine/write/index_rekey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "dbengine/format/column_type.h"

namespace azl::jet {
namespace {

using ByteVec = std::vector<std::uint8_t>;

constexpr std::uint16_t kA = 1;
constexpr std::uint16_t kB = 2;

// Segments: Null, zero-length and "x" (codes 50), ascending and
// descending.
const ByteVec kNullUp{0x00};
const ByteVec kEmptyUp{0x7F, 0x01, 0x00};
const ByteVec kXUp{0x7F, 0x50, 0x01, 0x00};
const ByteVec kNullDown{0xFF};
const ByteVec kEmptyDown{0x80, 0xFE, 0xFF, 0x00};
const ByteVec kXDown{0x80, 0xAF, 0xFE, 0xFF, 0x00};

ByteVec Key(std::initializer_list<ByteVec> segments) {
  ByteVec out;
  for (const ByteVec& s : segments) out.insert(out.end(), s.begin(), s.end());
  return out;
}

IndexEntry Entry(ByteVec key, std::uint8_t row) {
  return IndexEntry{std::move(key), RowPointer{PageNo(60), RowNo(row)}, PageNo::None()};
}

std::uint32_t Slot(std::uint8_t row) { return RowPointer{PageNo(60), RowNo(row)}.Encode(); }

// Targets holding a zero-length string now, and targets already Null.
NullTargets Empty(RowColumns rows) { return NullTargets{std::move(rows), {}}; }
NullTargets AlreadyNull(RowColumns rows) { return NullTargets{{}, std::move(rows)}; }

TableDefinition Table(std::vector<IndexColumn> columns, std::uint8_t flags,
                      std::uint8_t kind = 0) {
  TableDefinition t;
  t.page = PageNo(50);
  for (std::uint16_t n : {kA, kB}) {
    ColumnDef c;
    c.type = kColText;
    c.number = n;
    c.name = n == kA ? "A" : "B";
    t.columns.push_back(c);
  }
  RealIndex index;
  index.columns = std::move(columns);
  index.flags = flags;
  t.indexes.real.push_back(index);
  t.indexes.logical.push_back(LogicalIndex{0, 0, kind, "Index"});
  return t;
}

struct RekeyCase {
  const char* name;
  std::vector<IndexColumn> columns;
  std::uint8_t flags;
  std::vector<IndexEntry> before;  // in order
  NullTargets targets;
  std::vector<IndexEntry> after;
};

class RekeyToNullTest : public ::testing::TestWithParam<RekeyCase> {};

TEST_P(RekeyToNullTest, GivesTheEntriesInTheirNewOrder) {
  const RekeyCase& c = GetParam();
  const TableDefinition t = Table(c.columns, c.flags);
  bool changed = true;
  auto after = RekeyToNull(c.before, t, t.indexes.real[0], c.targets, kJet4Layout, &changed);
  ASSERT_TRUE(after.ok()) << after.status().message();
  EXPECT_EQ(*after, c.after);
  EXPECT_EQ(changed, c.after != c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RekeyToNullTest,
    ::testing::Values(
        // Nulls sort first: row 3's entry joins row 1's, ordered by row.
        RekeyCase{"AscendingMovesToTheFront",
                  {{kA, true}},
                  0,
                  {Entry(kNullUp, 1), Entry(kEmptyUp, 3), Entry(kEmptyUp, 4), Entry(kXUp, 2)},
                  Empty({{Slot(3), {kA}}}),
                  {Entry(kNullUp, 1), Entry(kNullUp, 3), Entry(kEmptyUp, 4), Entry(kXUp, 2)}},
        // Nulls sort last in a descending column.
        RekeyCase{"DescendingMovesToTheBack",
                  {{kA, false}},
                  0,
                  {Entry(kXDown, 2), Entry(kEmptyDown, 3), Entry(kNullDown, 1)},
                  Empty({{Slot(3), {kA}}}),
                  {Entry(kXDown, 2), Entry(kNullDown, 1), Entry(kNullDown, 3)}},
        // Only the changed column's segment changes; the other keeps its
        // bytes, and the entry moves within its group.
        RekeyCase{"SecondColumnOfTwo",
                  {{kA, true}, {kB, false}},
                  0,
                  {Entry(Key({kXUp, kXDown}), 1), Entry(Key({kXUp, kEmptyDown}), 2),
                   Entry(Key({kXUp, kNullDown}), 3)},
                  Empty({{Slot(2), {kB}}}),
                  {Entry(Key({kXUp, kXDown}), 1), Entry(Key({kXUp, kNullDown}), 2),
                   Entry(Key({kXUp, kNullDown}), 3)}},
        RekeyCase{"BothColumnsOfOneRow",
                  {{kA, true}, {kB, false}},
                  0,
                  {Entry(Key({kEmptyUp, kEmptyDown}), 2), Entry(Key({kXUp, kXDown}), 1)},
                  Empty({{Slot(2), {kA, kB}}}),
                  {Entry(Key({kNullUp, kNullDown}), 2), Entry(Key({kXUp, kXDown}), 1)}},
        // Re-keyed entries out of order among themselves: row 3, Null in
        // A already, takes the Null of B and passes row 2, whose A became
        // Null; the changed entries come as two runs merged into one order.
        RekeyCase{"ChangedEntriesPassOneAnother",
                  {{kA, false}, {kB, true}},
                  0,
                  {Entry(Key({kXDown, kEmptyUp}), 1), Entry(Key({kEmptyDown, kXUp}), 2),
                   Entry(Key({kNullDown, kEmptyUp}), 3)},
                  Empty({{Slot(1), {kB}}, {Slot(2), {kA}}, {Slot(3), {kB}}}),
                  {Entry(Key({kXDown, kNullUp}), 1), Entry(Key({kNullDown, kNullUp}), 3),
                   Entry(Key({kNullDown, kXUp}), 2)}},
        // A unique index holds several Nulls.
        RekeyCase{"UniqueTakesSeveralNulls",
                  {{kA, true}},
                  kIndexUnique,
                  {Entry(kNullUp, 1), Entry(kEmptyUp, 2), Entry(kXUp, 3)},
                  Empty({{Slot(2), {kA}}}),
                  {Entry(kNullUp, 1), Entry(kNullUp, 2), Entry(kXUp, 3)}},
        // An index that ignores Nulls drops an entry whose key is all
        // Null, and keeps one that is Null only in part.
        RekeyCase{"IgnoringNullsDropsTheEntry",
                  {{kA, true}},
                  kIndexIgnoreNulls,
                  {Entry(kEmptyUp, 2), Entry(kXUp, 3)},
                  Empty({{Slot(2), {kA}}}),
                  {Entry(kXUp, 3)}},
        RekeyCase{"IgnoringNullsOverTwoFieldsDropsAKeyAllNull",
                  {{kA, true}, {kB, true}},
                  kIndexIgnoreNulls,
                  {Entry(Key({kNullUp, kEmptyUp}), 2), Entry(Key({kXUp, kXUp}), 3)},
                  Empty({{Slot(2), {kB}}}),
                  {Entry(Key({kXUp, kXUp}), 3)}},
        // A run cut after its rows were written left row 3 Null under an
        // entry still holding "": the next run mends it; row 1's Null
        // entry stays as it is.
        RekeyCase{"MendsAnEntryLeftBehind",
                  {{kA, true}},
                  0,
                  {Entry(kNullUp, 1), Entry(kEmptyUp, 3), Entry(kXUp, 2)},
                  AlreadyNull({{Slot(1), {kA}}, {Slot(3), {kA}}}),
                  {Entry(kNullUp, 1), Entry(kNullUp, 3), Entry(kXUp, 2)}},
        RekeyCase{"MendingDropsWhatIgnoringNullsLeavesOut",
                  {{kA, true}},
                  kIndexIgnoreNulls,
                  {Entry(kEmptyUp, 3), Entry(kXUp, 2)},
                  AlreadyNull({{Slot(1), {kA}}, {Slot(3), {kA}}}),
                  {Entry(kXUp, 2)}},
        // Rows whose changed columns are not in the index keep their entry.
        RekeyCase{"OtherColumnsLeaveItAlone",
                  {{kA, true}},
                  0,
                  {Entry(kEmptyUp, 2), Entry(kXUp, 3)},
                  Empty({{Slot(2), {kB}}}),
                  {Entry(kEmptyUp, 2), Entry(kXUp, 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Many entries, the changed ones spread in every way the merge meets: all
// of them, every other, one in seven, only the first or the last, a block,
// none; over B alone, ascending (the changed all go to the front) and
// descending (to the back), and under a first column A shared by groups of
// three rows (each changed one moves within its group). The expected order
// is the documented one: key bytes, then page, then row.
TEST(RekeyToNullMergeTest, PutsEveryEntryInOrderWhereverTheChangedOnesLie) {
  struct Spread {
    const char* name;
    bool (*changes)(std::size_t i, std::size_t n);
  };
  const Spread spreads[] = {
      {"all", [](std::size_t, std::size_t) { return true; }},
      {"every other", [](std::size_t i, std::size_t) { return i % 2 == 1; }},
      {"one in seven", [](std::size_t i, std::size_t) { return i % 7 == 3; }},
      {"first", [](std::size_t i, std::size_t) { return i == 0; }},
      {"last", [](std::size_t i, std::size_t n) { return i + 1 == n; }},
      {"a block", [](std::size_t i, std::size_t) { return i >= 100 && i < 140; }},
      {"none", [](std::size_t, std::size_t) { return false; }},
  };
  struct Shape {
    const char* name;
    std::vector<IndexColumn> columns;
  };
  const Shape shapes[] = {
      {"B ascending", {{kB, true}}},
      {"B descending", {{kB, false}}},
      {"A then B", {{kA, true}, {kB, true}}},
  };
  // A text value of two characters, as an ascending or descending segment.
  const auto text = [](std::size_t v, bool ascending) {
    ByteVec s{0x7F, static_cast<std::uint8_t>(0x50 + v / 40), static_cast<std::uint8_t>(0x50 + v % 40),
              0x01, 0x00};
    if (ascending) return s;
    for (std::uint8_t& b : s) b = static_cast<std::uint8_t>(~b);
    s.push_back(0x00);
    return s;
  };
  const auto in_order = [](std::vector<IndexEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
      const ByteVec ka(a.key.begin(), a.key.end());
      const ByteVec kb(b.key.begin(), b.key.end());
      return std::tie(ka, a.row.page, a.row.row) < std::tie(kb, b.row.page, b.row.row);
    });
    return entries;
  };
  constexpr std::size_t kRows = 300;
  for (const Shape& shape : shapes) {
    for (const Spread& spread : spreads) {
      SCOPED_TRACE(std::string(shape.name) + ", " + spread.name);
      const bool b_up = shape.columns.back().ascending;
      std::vector<IndexEntry> before;
      std::vector<IndexEntry> after;
      RowColumns empty;
      for (std::size_t i = 0; i < kRows; ++i) {
        const RowPointer row{PageNo(60 + static_cast<std::uint32_t>(i / 100)),
                             RowNo(static_cast<std::uint8_t>(i % 100))};
        const bool changes = spread.changes(i, kRows);
        if (changes) empty.Add(row.Encode(), kB);
        const ByteVec b_now = changes ? (b_up ? kEmptyUp : kEmptyDown) : text(i, b_up);
        const ByteVec b_then = changes ? (b_up ? kNullUp : kNullDown) : b_now;
        const ByteVec a = text(i / 3, true);
        const bool two = shape.columns.size() == 2;
        before.push_back({two ? Key({a, b_now}) : b_now, row, PageNo::None()});
        after.push_back({two ? Key({a, b_then}) : b_then, row, PageNo::None()});
      }
      before = in_order(std::move(before));
      after = in_order(std::move(after));
      const TableDefinition t = Table(shape.columns, 0);
      bool changed = false;
      auto got = RekeyToNull(before, t, t.indexes.real[0], Empty(std::move(empty)), kJet4Layout,
                             &changed);
      ASSERT_TRUE(got.ok()) << got.status().message();
      EXPECT_TRUE(*got == after);
      EXPECT_EQ(changed, std::string(spread.name) != "none");
    }
  }
}

struct RefusalCase {
  const char* name;
  const FormatLayout* layout;
  std::vector<IndexColumn> columns;
  std::uint8_t flags;
  std::uint8_t kind;
  std::vector<IndexEntry> before;
  NullTargets targets;
  Code code;
};

class RekeyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RekeyRefusalTest, ChangesNothing) {
  const RefusalCase& c = GetParam();
  const TableDefinition t = Table(c.columns, c.flags, c.kind);
  auto after = RekeyToNull(c.before, t, t.indexes.real[0], c.targets, *c.layout);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.status().code(), c.code) << after.status().message();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RekeyRefusalTest,
    ::testing::Values(
        RefusalCase{"PrimaryKey", &kJet4Layout, {{kA, true}}, kIndexUnique | kIndexRequired,
                    kLogicalIndexPrimaryKey, {Entry(kEmptyUp, 2)}, Empty({{Slot(2), {kA}}}),
                    Code::kCannotChange},
        RefusalCase{"Required", &kJet4Layout, {{kA, true}}, kIndexRequired, 0,
                    {Entry(kEmptyUp, 2)}, Empty({{Slot(2), {kA}}}), Code::kCannotChange},
        // ("", x) and (Null, x) would both be (Null, x): not all Null, so
        // not allowed twice.
        RefusalCase{"UniqueKeysMadeEqual", &kJet4Layout, {{kA, true}, {kB, true}}, kIndexUnique, 0,
                    {Entry(Key({kNullUp, kXUp}), 1), Entry(Key({kEmptyUp, kXUp}), 2)},
                    Empty({{Slot(2), {kA}}}), Code::kCannotChange},
        RefusalCase{"Jet3", &kJet3Layout, {{kA, true}}, 0, 0, {Entry({0x7F, 0x00}, 2)},
                    Empty({{Slot(2), {kA}}}), Code::kNotSupported},
        // The row reads "" but its entry holds "x": the index disagrees.
        RefusalCase{"EntryHoldsAnotherValue", &kJet4Layout, {{kA, true}}, 0, 0,
                    {Entry(kXUp, 2)}, Empty({{Slot(2), {kA}}}), Code::kCorruption},
        // Whether the engine keeps a key Null in only some of its fields
        // in an index that ignores Nulls is not known.
        RefusalCase{"IgnoringNullsWithAKeyPartlyNull", &kJet4Layout, {{kA, true}, {kB, true}},
                    kIndexIgnoreNulls, 0, {Entry(Key({kEmptyUp, kXUp}), 2)},
                    Empty({{Slot(2), {kA}}}), Code::kNotSupported},
        RefusalCase{"NullRowUnderAnotherValue", &kJet4Layout, {{kA, true}}, 0, 0,
                    {Entry(kXUp, 2)}, AlreadyNull({{Slot(2), {kA}}}), Code::kCorruption},
        RefusalCase{"RowWithoutAnEntry", &kJet4Layout, {{kA, true}}, 0, 0, {Entry(kXUp, 3)},
                    Empty({{Slot(2), {kA}}}), Code::kCorruption},
        RefusalCase{"KeyThatDoesNotSplit", &kJet4Layout, {{kA, true}}, 0, 0,
                    {Entry({0x7F, 0x01}, 2)}, Empty({{Slot(2), {kA}}}), Code::kCorruption}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace azl::jet
