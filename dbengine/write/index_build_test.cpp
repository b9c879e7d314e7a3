// Building an index's pages: trees of every height read back through the
// index reader and pass the tree check, with page counts worked out from
// the page room; an entry too long for any page is refused.
#include "dbengine/write/index_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/format/index_check.h"
#include "dbengine/format/index_tree.h"
#include "dbengine/testing/test_pages.h"

namespace azl::jet {
namespace {

using testing::TestDatabase;

constexpr std::uint32_t kTable = 2;  // the definition page TestDatabase has

// n entries in order, keys of `key_length` bytes: 7F, the entry's number
// (two bytes, big-endian), then filler shared by all.
std::vector<IndexEntry> Entries(std::size_t n, std::size_t key_length) {
  std::vector<IndexEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    IndexEntry e;
    e.key.assign(key_length, 0x41);
    e.key[0] = 0x7F;
    e.key[1] = static_cast<std::uint8_t>(i >> 8);
    e.key[2] = static_cast<std::uint8_t>(i);
    e.row = RowPointer{PageNo(100 + static_cast<std::uint32_t>(i / 200)),
                       RowNo(static_cast<std::uint8_t>(i % 200))};
    out.push_back(std::move(e));
  }
  return out;
}

struct BuildCase {
  const char* name;
  const FormatLayout* layout;
  std::size_t entries;
  std::size_t key_length;
  std::size_t depth;
  std::size_t pages;
};

class IndexBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(IndexBuildTest, ReadsBackWholeAndSound) {
  const BuildCase& c = GetParam();
  const std::vector<IndexEntry> entries = Entries(c.entries, c.key_length);
  TestDatabase db(*c.layout);
  const PageNo first(db.next_page());
  auto built = BuildIndexPages(entries, PageNo(kTable), first, *c.layout);
  ASSERT_TRUE(built.ok()) << built.status().message();
  EXPECT_EQ(built->pages.size(), c.pages);
  for (const PageImage& p : built->pages) db.Add(p);
  EXPECT_EQ(built->root, PageNo(first.value() + static_cast<std::uint32_t>(c.pages) - 1));

  auto pages = db.Open();
  ASSERT_TRUE(pages);
  auto tree = ReadIndexTree(*pages, PageNo(kTable), built->root);
  ASSERT_TRUE(tree.ok()) << tree.status().message();
  EXPECT_EQ(tree->depth, c.depth);
  EXPECT_EQ(tree->entries, entries);
  EXPECT_EQ(tree->pages.size(), c.pages);
  const std::vector<std::string> problems = CheckIndexTree(*tree);
  EXPECT_TRUE(problems.empty()) << problems.front();

  for (const IndexPage& node : tree->nodes) {
    // A page with several children names its last one as the tail only.
    const std::size_t children = node.entries.size() + (node.tail.is_none() ? 0 : 1);
    EXPECT_EQ(node.tail.is_none(), children == 1) << node.number.value();
    // Pages above the leaves are linked only under one parent: the first
    // child of every intermediate page has no previous page.
    if (!node.entries.empty()) {
      auto child = pages->Read(node.entries.front().child);
      ASSERT_TRUE(child.ok());
      auto decoded = DecodeIndexPage(**child, node.entries.front().child, *c.layout);
      ASSERT_TRUE(decoded.ok());
      if (!decoded->leaf) {
        EXPECT_TRUE(decoded->prev.is_none()) << node.number.value();
      }
    }
  }
}

// Room for entries: 3616 bytes on a Jet 4 page, 1800 on a Jet 3 page. With
// 500-byte keys a Jet 4 leaf holds 7 entries (504 bytes each, less the
// 1 or 2 bytes of shared prefix on all but the first: 8 would need about
// 4018) and an intermediate page 7 entries of 508 bytes plus its tail: 8
// children. So 7 * 8 * 8 = 448 entries make 64 leaves, 8 pages above
// them and a root (depth 3); one more entry makes 65 leaves, 9, 2 and a
// root (depth 4). With 200-byte keys a Jet 3 leaf holds 8 entries and an
// intermediate page 9 children: 648 entries make 81 + 9 + 1 pages, 649
// make 82 + 10 + 2 + 1.
INSTANTIATE_TEST_SUITE_P(
    Heights, IndexBuildTest,
    ::testing::Values(BuildCase{"NoEntries", &kJet4Layout, 0, 5, 1, 1},
                      BuildCase{"OneEntry", &kJet4Layout, 1, 5, 1, 1},
                      BuildCase{"OneFullLeaf", &kJet4Layout, 7, 500, 1, 1},
                      BuildCase{"TwoLeaves", &kJet4Layout, 8, 500, 2, 3},
                      BuildCase{"ThreeLevels", &kJet4Layout, 448, 500, 3, 64 + 8 + 1},
                      BuildCase{"FourLevels", &kJet4Layout, 449, 500, 4, 65 + 9 + 2 + 1},
                      BuildCase{"Jet3ThreeLevels", &kJet3Layout, 648, 200, 3, 81 + 9 + 1},
                      BuildCase{"Jet3FourLevels", &kJet3Layout, 649, 200, 4, 82 + 10 + 2 + 1},
                      // 6-byte keys: a leaf spans several first key bytes,
                      // so its entries share only the 7F and are stored in
                      // 9 bytes after the first's 10: 401 to a leaf, 50
                      // leaves under one root.
                      BuildCase{"ManyShortEntries", &kJet4Layout, 20000, 6, 2, 51}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexBuildTest, AnEntryTooLongForAPageIsRefused) {
  // 3612 key bytes and the row's 4 fill a Jet 4 page's room exactly.
  EXPECT_TRUE(BuildIndexPages(Entries(1, 3612), PageNo(kTable), PageNo(3), kJet4Layout).ok());
  auto built = BuildIndexPages(Entries(1, 3613), PageNo(kTable), PageNo(3), kJet4Layout);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.status().code(), Code::kCannotChange);
}

}  // namespace
}  // namespace azl::jet
