// Walking an index tree over hand-made pages: a sound two-level tree read
// in key order, and trees damaged in one way each, refused naming it.
#include "dbengine/format/index_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbengine/testing/test_pages.h"

namespace azl::jet {
namespace {

using testing::TestDatabase;

// The owner every hand-made index page carries and every read names as its table. A page built
// with any other owner is refused.
constexpr std::uint32_t kTable = 2;

// The key is the two bytes 0x7F and k, and the row pointer is row k of page 40. Different k values
// give entries that compare unequal, so the order of a result can be checked with ==.
IndexEntry Leaf(std::uint8_t k) {
  return IndexEntry{{0x7F, k}, RowPointer{PageNo(40), RowNo(k)}, PageNo::None()};
}

// The same entry as Leaf(k) but naming page `child`, which is the subtree the walk visits for it
// in a node page.
IndexEntry Child(std::uint8_t k, std::uint32_t child) {
  return IndexEntry{{0x7F, k}, RowPointer{PageNo(40), RowNo(k)}, PageNo(child)};
}

// A Jet 4 leaf page. Passing another owner builds the damage of a leaf that belongs to a different
// table.
PageImage LeafPage(std::vector<IndexEntry> entries, std::uint32_t owner = kTable) {
  IndexPage p;
  p.owner = owner;
  p.entries = std::move(entries);
  return EncodeIndexPage(p, kJet4Layout);
}

// A tail of 0 means no tail child, so a node can list only entries, as page 8 does below.
PageImage NodePage(std::vector<IndexEntry> entries, std::uint32_t tail) {
  IndexPage p;
  p.leaf = false;
  p.owner = kTable;
  p.entries = std::move(entries);
  p.tail = tail == 0 ? PageNo::None() : PageNo(tail);
  return EncodeIndexPage(p, kJet4Layout);
}

// Pages 3 and 4 are leaves (1, 2 | 3, 4), page 5 their root: an entry for
// page 3, page 4 as its tail.
TEST(IndexTreeTest, ReadsEveryLeafEntryInKeyOrder) {
  TestDatabase db(kJet4Layout);
  db.Add(LeafPage({Leaf(1), Leaf(2)}));
  db.Add(LeafPage({Leaf(3), Leaf(4)}));
  db.Add(NodePage({Child(2, 3)}, 4));
  auto pages = db.Open();
  ASSERT_TRUE(pages);
  // Root 5 is read first, then its entry's child 3, then its tail 4. Entries are pushed after the
  // tail, so they pop before it, which puts the leaves in key order.
  auto tree = ReadIndexTree(*pages, PageNo(kTable), PageNo(5));
  ASSERT_TRUE(tree.ok()) << tree.status().message();
  EXPECT_EQ(tree->depth, 2u);
  EXPECT_EQ(tree->entries, (std::vector<IndexEntry>{Leaf(1), Leaf(2), Leaf(3), Leaf(4)}));
  EXPECT_EQ(tree->leaves, (std::vector<PageNo>{PageNo(3), PageNo(4)}));
  EXPECT_EQ(tree->pages, (std::vector<PageNo>{PageNo(5), PageNo(3), PageNo(4)}));
  // Leaf 3's entries start at index 0 of entries, and leaf 4's start after leaf 3's two entries.
  EXPECT_EQ(tree->leaf_begin, (std::vector<std::size_t>{0, 2}));
}

// Three levels, unevenly filled: the root (9) has a node of three leaves
// (7: pages 3, 4 and its tail 5) and a node of one (8: page 6, listed as its
// only entry). Every entry comes once, in order, each leaf's where it begins.
TEST(IndexTreeTest, ReadsAnUnevenTreeOfThreeLevelsWhole) {
  TestDatabase db(kJet4Layout);
  db.Add(LeafPage({Leaf(1), Leaf(2)}));                  // 3
  db.Add(LeafPage({Leaf(3), Leaf(4)}));                  // 4
  db.Add(LeafPage({Leaf(5)}));                           // 5
  db.Add(LeafPage({Leaf(6), Leaf(7)}));                  // 6
  db.Add(NodePage({Child(2, 3), Child(4, 4)}, 5));       // 7
  db.Add(NodePage({Child(7, 6)}, 0));                    // 8
  // The seventh page added, so the root is page 9.
  const std::uint32_t root = db.Add(NodePage({Child(5, 7)}, 8));
  auto pages = db.Open();
  ASSERT_TRUE(pages);
  auto tree = ReadIndexTree(*pages, PageNo(kTable), PageNo(root));
  ASSERT_TRUE(tree.ok()) << tree.status().message();
  EXPECT_EQ(tree->depth, 3u);
  EXPECT_EQ(tree->entries, (std::vector<IndexEntry>{Leaf(1), Leaf(2), Leaf(3), Leaf(4), Leaf(5),
                                                    Leaf(6), Leaf(7)}));
  EXPECT_EQ(tree->leaves, (std::vector<PageNo>{PageNo(3), PageNo(4), PageNo(5), PageNo(6)}));
  // Leaf 3 and leaf 4 hold two entries each, leaf 5 one, and leaf 6 two. So the starts run 0, 0+2,
  // 2+2, 4+1.
  EXPECT_EQ(tree->leaf_begin, (std::vector<std::size_t>{0, 2, 4, 5}));
  // The walk is depth first, so node 7 and all three of its leaves come before node 8 and its
  // single leaf.
  EXPECT_EQ(tree->pages, (std::vector<PageNo>{PageNo(root), PageNo(7), PageNo(3), PageNo(4),
                                              PageNo(5), PageNo(8), PageNo(6)}));
  // The three intermediate pages 9, 7 and 8 are kept; leaf pages never are.
  EXPECT_EQ(tree->nodes.size(), 3u);
}

// Handing the leaves to a visitor walks the same pages in the same order and
// keeps no entries; a visitor's error ends the walk at that leaf.
TEST(IndexTreeTest, VisitorTakesEachLeafInKeyOrder) {
  TestDatabase db(kJet4Layout);
  db.Add(LeafPage({Leaf(1), Leaf(2)}));
  db.Add(LeafPage({Leaf(3), Leaf(4)}));
  db.Add(NodePage({Child(2, 3)}, 4));
  auto pages = db.Open();
  ASSERT_TRUE(pages);
  std::vector<PageNo> leaves;
  std::vector<IndexEntry> seen;
  // The visitor records each leaf's page number and copies its entries before the walk reuses the
  // page for the next leaf.
  auto tree = ReadIndexTree(*pages, PageNo(kTable), PageNo(5), [&](IndexPage& leaf) {
    leaves.push_back(leaf.number);
    seen.insert(seen.end(), leaf.entries.begin(), leaf.entries.end());
    return Status::Ok();
  });
  ASSERT_TRUE(tree.ok()) << tree.status().message();
  EXPECT_EQ(seen, (std::vector<IndexEntry>{Leaf(1), Leaf(2), Leaf(3), Leaf(4)}));
  EXPECT_EQ(leaves, (std::vector<PageNo>{PageNo(3), PageNo(4)}));
  EXPECT_EQ(tree->leaves, leaves);
  EXPECT_EQ(tree->pages, (std::vector<PageNo>{PageNo(5), PageNo(3), PageNo(4)}));
  // With a visitor the entries stay with the caller, so the tree gets neither its entry list nor
  // the leaf starts.
  EXPECT_TRUE(tree->entries.empty());
  EXPECT_TRUE(tree->leaf_begin.empty());

  int visits = 0;
  // A visitor that fails every time it is called.
  auto stopped = ReadIndexTree(*pages, PageNo(kTable), PageNo(5), [&](IndexPage&) {
    ++visits;
    return Status::Error(Code::kInternal, "stop here");
  });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.status().message(), "stop here");
  // The walk returns the visitor's status at the first leaf, page 3, so leaf 4 is never handed
  // over.
  EXPECT_EQ(visits, 1);
}

// A damage case. `reported` is a piece of text that the corruption message must contain.
struct TreeDamage {
  const char* name;
  std::function<std::uint32_t(TestDatabase&)> build;  // adds pages, returns the root
  const char* reported;
};

class IndexTreeDamageTest : public ::testing::TestWithParam<TreeDamage> {};

// Each case builds its own pages. Reading from its root must fail as corruption, and the message
// must name the fault.
TEST_P(IndexTreeDamageTest, IsRefused) {
  TestDatabase db(kJet4Layout);
  const std::uint32_t root = GetParam().build(db);
  auto pages = db.Open();
  ASSERT_TRUE(pages);
  auto tree = ReadIndexTree(*pages, PageNo(kTable), PageNo(root));
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.status().code(), Code::kCorruption);
  EXPECT_NE(tree.status().message().find(GetParam().reported), std::string::npos)
      << tree.status().message();
}

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(
    Faults, IndexTreeDamageTest,
    ::testing::Values(
        TreeDamage{"RootIsADataPage",
                   [](TestDatabase&) { return 1u; },  // page 1: the global usage map's
                   "index page (type)"},
        TreeDamage{"ChildPastTheEnd",
                   [](TestDatabase& db) { return db.Add(NodePage({Child(1, 999)}, 0)); },
                   "page 999"},
        TreeDamage{"ChildIsItsParent",
                   [](TestDatabase& db) { return db.Add(NodePage({Child(1, 3)}, 0)); },
                   "a page met twice"},
        TreeDamage{"TailIsAlsoAnEntry",
                   [](TestDatabase& db) {
                     // Page 3 is both the root's only entry child and its tail. The walk visits it
                     // as the entry first and refuses it when the tail brings it back.
                     db.Add(LeafPage({Leaf(1)}));  // page 3
                     return db.Add(NodePage({Child(1, 3)}, 3));
                   },
                   "a page met twice"},
        TreeDamage{"LeafOfAnotherTable",
                   [](TestDatabase& db) {
                     // Owner 77 makes this leaf belong to another table, while the node above it
                     // belongs to kTable.
                     db.Add(LeafPage({Leaf(1)}, 77));
                     return db.Add(NodePage({Child(1, 3)}, 0));
                   },
                   "index page (owner)"},
        TreeDamage{"LeavesAtTwoDepths",
                   [](TestDatabase& db) {
                     db.Add(LeafPage({Leaf(1)}));                 // 3
                     db.Add(LeafPage({Leaf(2)}));                 // 4
                     db.Add(NodePage({Child(2, 4)}, 0));          // 5
                     // Root 6 reaches leaf 3 at depth 2, which fixes the tree's depth. Node 5 then
                     // reaches leaf 4 at depth 3, which does not match.
                     return db.Add(NodePage({Child(1, 3)}, 5));   // 6
                   },
                   "leaves at two depths"},
        TreeDamage{"TooDeep",
                   [](TestDatabase& db) {
                     // The leaf ends up below kMaxIndexDepth nodes, so it sits at depth 17 and is
                     // refused when it is taken off the stack, before it is read.
                     std::uint32_t below = db.Add(LeafPage({Leaf(1)}));
                     for (std::size_t i = 0; i < kMaxIndexDepth; ++i) {
                       below = db.Add(NodePage({Child(1, below)}, 0));
                     }
                     return below;
                   },
                   "too deep"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace azl::jet
