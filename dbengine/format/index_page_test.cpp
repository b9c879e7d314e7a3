// Index pages: a page worked out byte by byte, round trips in both layouts,
// and damaged pages, each refused naming what is wrong.
#include "dbengine/format/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

using ByteVec = std::vector<std::uint8_t>;

IndexEntry Leaf(ByteVec key, std::uint32_t page, std::uint8_t row) {
  return IndexEntry{std::move(key), RowPointer{PageNo(page), RowNo(row)}, PageNo::None()};
}

IndexEntry Node(ByteVec key, std::uint32_t page, std::uint8_t row, std::uint32_t child) {
  return IndexEntry{std::move(key), RowPointer{PageNo(page), RowNo(row)}, PageNo(child)};
}

// Two Long keys, 1 and 2, naming rows 3 and 4 of page 261 (0x000105): they
// share the prefix 7F 80 00 00, so the second entry is stored as its last
// key byte and the row: 02 00 01 05 04.
TEST(IndexPageTest, EncodesEntriesWithTheirSharedPrefixAndMask) {
  IndexPage page;
  page.leaf = true;
  page.owner = 50;
  page.next = PageNo(77);
  page.entries = {Leaf({0x7F, 0x80, 0x00, 0x00, 0x01}, 261, 3),
                  Leaf({0x7F, 0x80, 0x00, 0x00, 0x02}, 261, 4)};
  const PageImage image = EncodeIndexPage(page, kJet4Layout);

  EXPECT_EQ(image[0], kPageIndexLeaf);
  EXPECT_EQ(image[1], 0x01);
  EXPECT_EQ(Load16(&image[2]), 4096 - 480 - 14);  // free space
  EXPECT_EQ(Load32(&image[4]), 50u);              // owner
  EXPECT_EQ(Load32(&image[12]), 0u);              // previous
  EXPECT_EQ(Load32(&image[16]), 77u);             // next
  EXPECT_EQ(Load16(&image[24]), 4);               // prefix length
  // Entries end at 9 and 14: bits 1 and 6 of the mask's second byte.
  EXPECT_EQ(image[27], 0x00);
  EXPECT_EQ(image[28], 0x42);
  const ByteVec stored(image.begin() + 480, image.begin() + 494);
  EXPECT_EQ(stored, (ByteVec{0x7F, 0x80, 0x00, 0x00, 0x01, 0x00, 0x01, 0x05, 0x03,
                             0x02, 0x00, 0x01, 0x05, 0x04}));

  auto back = DecodeIndexPage(image, PageNo(9), kJet4Layout);
  ASSERT_TRUE(back.ok()) << back.status().message();
  EXPECT_EQ(back->entries, page.entries);
  EXPECT_EQ(back->next, PageNo(77));
  EXPECT_TRUE(back->prev.is_none());
}

struct RoundTripCase {
  const char* name;
  const FormatLayout* layout;
  bool leaf;
};

class IndexPageRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(IndexPageRoundTripTest, DecodesWhatItEncodes) {
  const RoundTripCase& c = GetParam();
  IndexPage page;
  page.leaf = c.leaf;
  page.owner = 0x123456;
  page.prev = PageNo(5);
  page.next = PageNo(0x00ABCDEF);
  page.tail = c.leaf ? PageNo::None() : PageNo(99);
  // Keys of several lengths; a Null key (00) first, sharing nothing.
  const std::vector<ByteVec> keys = {{0x00}, {0x7F, 0x41, 0x01, 0x00}, {0x7F, 0x41, 0x42, 0x01, 0x00},
                                     {0x7F, 0x43, 0x01, 0x00}};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    page.entries.push_back(c.leaf ? Leaf(keys[i], 0x010203 + i, static_cast<std::uint8_t>(i))
                                  : Node(keys[i], 0x010203 + i, static_cast<std::uint8_t>(i),
                                         1000 + i));
  }
  const PageImage image = EncodeIndexPage(page, *c.layout);
  auto back = DecodeIndexPage(image, PageNo(7), *c.layout);
  ASSERT_TRUE(back.ok()) << back.status().message();
  EXPECT_EQ(back->leaf, c.leaf);
  EXPECT_EQ(back->owner, 0x123456u);
  EXPECT_EQ(back->prev, PageNo(5));
  EXPECT_EQ(back->next, PageNo(0x00ABCDEF));
  EXPECT_EQ(back->tail, page.tail);
  EXPECT_EQ(back->entries, page.entries);

  // The same with a prefix: every key made to share its first bytes.
  for (IndexEntry& e : page.entries) e.key.insert(e.key.begin(), {0x7F, 0x55, 0x66});
  auto prefixed = DecodeIndexPage(EncodeIndexPage(page, *c.layout), PageNo(7), *c.layout);
  ASSERT_TRUE(prefixed.ok()) << prefixed.status().message();
  EXPECT_EQ(prefixed->entries, page.entries);
  EXPECT_EQ(SharedPrefixLength(page.entries, *c.layout), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IndexPageRoundTripTest,
    ::testing::Values(RoundTripCase{"Jet3Leaf", &kJet3Layout, true},
                      RoundTripCase{"Jet3Intermediate", &kJet3Layout, false},
                      RoundTripCase{"Jet4Leaf", &kJet4Layout, true},
                      RoundTripCase{"Jet4Intermediate", &kJet4Layout, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Jet 3 keeps a one-byte prefix length and marks intermediate pages in the
// byte after it, as Access-written files do.
TEST(IndexPageTest, Jet3MarksIntermediatePages) {
  IndexPage node;
  node.leaf = false;
  node.entries = {Node({0x7F, 0x01}, 3, 1, 4)};
  const PageImage image = EncodeIndexPage(node, kJet3Layout);
  EXPECT_EQ(image[0], kPageIndexNode);
  EXPECT_EQ(image[20], 0);
  EXPECT_EQ(image[21], 1);
  EXPECT_EQ(EncodeIndexPage(IndexPage{}, kJet3Layout)[21], 0);
}

TEST(IndexPageTest, AnEmptyPageHasNoEntriesAndAllItsRoomFree) {
  const PageImage image = EncodeIndexPage(IndexPage{}, kJet4Layout);
  EXPECT_EQ(Load16(&image[2]), 4096 - 480);
  auto back = DecodeIndexPage(image, PageNo(3), kJet4Layout);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back->entries.empty());
}

TEST(IndexPageTest, StoredSizeCountsThePrefixOnce) {
  const std::vector<IndexEntry> entries = {Leaf({0x7F, 1, 2, 3}, 1, 0), Leaf({0x7F, 1, 2, 4}, 1, 1),
                                           Leaf({0x7F, 1, 9}, 1, 2)};
  // Prefix 7F 01 (first and last share two bytes): 8 + (8 - 2) + (7 - 2).
  EXPECT_EQ(StoredEntriesSize(entries, true, kJet4Layout), 19u);
  EXPECT_EQ(StoredEntriesSize(entries, false, kJet4Layout), 31u);
}

struct DamageCase {
  const char* name;
  std::size_t offset;
  std::uint8_t value;
  const char* expected;  // in the message
};

class IndexPageDamageTest : public ::testing::TestWithParam<DamageCase> {};

// A leaf of two entries sharing no prefix (5 and 8 bytes: mask bytes 20 20),
// one byte changed.
TEST_P(IndexPageDamageTest, IsRefusedNamingThePart) {
  IndexPage page;
  page.entries = {Leaf({0x00}, 261, 3), Leaf({0x7F, 0x41, 0x01, 0x00}, 261, 4)};
  PageImage image = EncodeIndexPage(page, kJet4Layout);
  image[GetParam().offset] = GetParam().value;
  auto back = DecodeIndexPage(image, PageNo(9), kJet4Layout);
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.status().code(), Code::kCorruption);
  EXPECT_NE(back.status().message().find(GetParam().expected), std::string::npos)
      << back.status().message();
  EXPECT_NE(back.status().message().find("page 9"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IndexPageDamageTest,
    ::testing::Values(
        DamageCase{"NotAnIndexPage", 0, 0x01, "index page (type)"},
        DamageCase{"SecondByte", 1, 0x00, "index page (type)"},
        // The first entry is 5 bytes; a prefix of 6 cannot be its start.
        DamageCase{"PrefixLongerThanTheFirstEntry", 24, 6, "index prefix length"},
        // An entry ending after 2 bytes cannot hold its row.
        DamageCase{"EntryTooShort", 27, 0x24, "index entry (too short)"},
        // A mask bit past the page's room for entries.
        DamageCase{"MaskPastThePageEnd", 27 + 452, 0x80, "index entry mask"}),
    [](const auto& info) { return std::string(info.param.name); });

// Intermediate entries need their child's four bytes too.
TEST(IndexPageTest, AnIntermediateEntryWithoutItsChildIsRefused) {
  IndexPage page;
  page.entries = {Leaf({0x7F, 0x01, 0x02}, 3, 1)};  // 7 bytes: enough for a leaf
  PageImage image = EncodeIndexPage(page, kJet4Layout);
  image[0] = kPageIndexNode;
  auto back = DecodeIndexPage(image, PageNo(4), kJet4Layout);
  ASSERT_FALSE(back.ok());
  EXPECT_NE(back.status().message().find("too short"), std::string::npos);
}

}  // namespace
}  // namespace azl::jet
