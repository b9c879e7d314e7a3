// Index keys: splitting keys taken from the fixtures' index pages into
// their segments, the segments we make, and keys that do not split.
#include "dbengine/format/index_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbengine/format/column_type.h"

namespace azl::jet {
namespace {

using ByteVec = std::vector<std::uint8_t>;

constexpr std::uint8_t kLong = 0x04;
constexpr std::uint8_t kDouble = 0x07;
constexpr std::uint8_t kGuid = 0x0F;
constexpr std::uint8_t kOle = 0x0B;

struct SplitCase {
  const char* name;
  const FormatLayout* layout;
  std::vector<KeyColumn> columns;
  ByteVec key;
  // (offset, length, null) per segment
  std::vector<KeySegment> expected;
};

class SplitKeyTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitKeyTest, SplitsIntoOneSegmentPerColumn) {
  const SplitCase& c = GetParam();
  // For example, NullThenDescendingText splits as the one-byte Null flag 00 at offset 0, then the
  // descending segment from 80 through FE FF 00 to the key's end, at offset 1 with length 8.
  auto split = SplitKey(c.key, c.columns, *c.layout);
  ASSERT_TRUE(split.ok()) << split.status().message();
  // ASSERT rather than EXPECT, so that a wrong count stops the test before the loop indexes past
  // the end of the split.
  ASSERT_EQ(split->size(), c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    // Tags each failure with the segment's index, since the three checks below do not name it.
    SCOPED_TRACE(i);
    EXPECT_EQ((*split)[i].offset, c.expected[i].offset);
    EXPECT_EQ((*split)[i].length, c.expected[i].length);
    EXPECT_EQ((*split)[i].null, c.expected[i].null);
  }
}

// Keys as they stand in empty-indexed-jet4.mdb (ID, City, [Last, -First])
// and in Access-written Jet 3 files (Northwind, jet3-29-tables).
INSTANTIATE_TEST_SUITE_P(
    FixtureKeys, SplitKeyTest,
    ::testing::Values(
        SplitCase{"LongAscending", &kJet4Layout, {{kLong, true}}, {0x7F, 0x80, 0x00, 0x01, 0x2E},
                  {{0, 5, false}}},
        SplitCase{"ZeroLengthText", &kJet4Layout, {{kColText, true}}, {0x7F, 0x01, 0x00},
                  {{0, 3, false}}},
        SplitCase{"NullText", &kJet4Layout, {{kColText, true}}, {0x00}, {{0, 1, true}}},
        SplitCase{"TextWithExtraCodes", &kJet4Layout, {{kColText, true}},
                  {0x7F, 0x6D, 0x69, 0x64, 0x60, 0x6B, 0x64, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02,
                   0x21, 0x00},
                  {{0, 15, false}}},
        SplitCase{"NullThenDescendingText", &kJet4Layout, {{kColText, true}, {kColText, false}},
                  {0x00, 0x80, 0x9D, 0xA6, 0xA1, 0x94, 0xFE, 0xFF, 0x00},
                  {{0, 1, true}, {1, 8, false}}},
        SplitCase{"ZeroLengthThenDescendingText", &kJet4Layout,
                  {{kColText, true}, {kColText, false}},
                  {0x7F, 0x01, 0x00, 0x80, 0x99, 0xA6, 0xB5, 0xFE, 0xFF, 0x00},
                  {{0, 3, false}, {3, 7, false}}},
        SplitCase{"DescendingNullLast", &kJet4Layout, {{kColText, true}, {kColText, false}},
                  {0x7F, 0x4A, 0x01, 0x00, 0xFF}, {{0, 4, false}, {4, 1, true}}},
        SplitCase{"Jet3Text", &kJet3Layout, {{kColText, true}},
                  {0x7F, 0x1E, 0x11, 0x60, 0x1E, 0x1E, 0x60, 0x11, 0x1E, 0x04, 0x40},
                  {{0, 11, false}}},
        SplitCase{"Jet3DescendingText", &kJet3Layout, {{kColText, false}},
                  {0x80, 0x8A, 0x8D, 0x84, 0xA8, 0xA6, 0xA7, 0xFF}, {{0, 8, false}}},
        // "São Paulo" (Northwind): the extras 2 and 7 end the value in
        // the low half of 70.
        SplitCase{"Jet3TextWithExtraCodes", &kJet3Layout, {{kColText, true}, {kColText, true}},
                  {0x7F, 0x76, 0x60, 0x72, 0x11, 0x73, 0x60, 0x78, 0x6D, 0x72, 0x02, 0x70, 0x00},
                  {{0, 12, false}, {12, 1, true}}},
        SplitCase{"Jet3ExtraCodesEndingInAHighHalf", &kJet3Layout, {{kColText, true}},
                  {0x7F, 0x60, 0x02, 0x72, 0x00}, {{0, 5, false}}},
        SplitCase{"Jet3DescendingTextWithExtraCodes", &kJet3Layout, {{kColText, false}},
                  {0x80, 0x89, 0x9F, 0xFD, 0x8F}, {{0, 5, false}}},
        SplitCase{"Jet3LongThenText", &kJet3Layout, {{kLong, true}, {kColText, true}},
                  {0x7F, 0x80, 0x00, 0x28, 0x4A, 0x7F, 0x60, 0x61, 0x00}, {{0, 5, false}, {5, 4, false}}},
        // A GUID is two blocks of 8 bytes and a length byte (9, then 8).
        SplitCase{"Guid", &kJet4Layout, {{kGuid, true}},
                  {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 8},
                  {{0, 19, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusals all run against kJet4Layout, so each key here is read with Jet 4 / ACE text rules.
struct BadKeyCase {
  const char* name;
  std::vector<KeyColumn> columns;
  ByteVec key;
  Code code;
};

class SplitKeyRefusalTest : public ::testing::TestWithParam<BadKeyCase> {};

// Only the status code is compared; the message is streamed just to explain a failure.
TEST_P(SplitKeyRefusalTest, Refuses) {
  auto split = SplitKey(GetParam().key, GetParam().columns, kJet4Layout);
  ASSERT_FALSE(split.ok());
  EXPECT_EQ(split.status().code(), GetParam().code) << split.status().message();
}

// BytesLeftOver: the first 00 is a whole Null segment for the only column, so the second 00 is
// left after the last segment. NoSegmentForTheSecondColumn is the opposite case: the key ends with
// a column still unread.
INSTANTIATE_TEST_SUITE_P(
    Faults, SplitKeyRefusalTest,
    ::testing::Values(
        BadKeyCase{"DescendingFlagOnAnAscendingColumn", {{kLong, true}}, {0x80, 0, 0, 0, 1},
                   Code::kCorruption},
        BadKeyCase{"LongCutShort", {{kLong, true}}, {0x7F, 0x80, 0x00}, Code::kCorruption},
        BadKeyCase{"TextWithoutItsEnd", {{kColText, true}}, {0x7F, 0x41, 0x01}, Code::kCorruption},
        BadKeyCase{"DescendingTextWithoutTheLastZero", {{kColText, false}}, {0x80, 0xFE, 0xFF},
                   Code::kCorruption},
        BadKeyCase{"BytesLeftOver", {{kColText, true}}, {0x00, 0x00}, Code::kCorruption},
        BadKeyCase{"NoSegmentForTheSecondColumn", {{kLong, true}, {kLong, true}}, {0x00},
                   Code::kCorruption},
        BadKeyCase{"OleObject", {{kOle, true}}, {0x00}, Code::kNotSupported}),
    [](const auto& info) { return std::string(info.param.name); });

// Each layout is checked in one direction only: Jet 4 ascending, ACE descending. For Jet 3 the
// function gives nullopt, in either direction.
TEST(ZeroLengthTextSegmentTest, IsKnownForJet4AndAceOnly) {
  EXPECT_EQ(ZeroLengthTextSegment(kJet4Layout, true), (ByteVec{0x7F, 0x01, 0x00}));
  EXPECT_EQ(ZeroLengthTextSegment(kAceLayout, false), (ByteVec{0x80, 0xFE, 0xFF, 0x00}));
  EXPECT_FALSE(ZeroLengthTextSegment(kJet3Layout, true));
}

// Copies the object's `size` bytes in host byte order. This lets the ordering test feed doubles in
// the form a row stores them.
ByteVec Stored(const void* value, std::size_t size) {
  ByteVec out(size);
  std::memcpy(out.data(), value, size);  // little-endian hosts, as the file is
  return out;
}

// Both byte vectors are given in full: `stored` without a flag, `segment` starting with its flag
// byte.
struct FixedCase {
  const char* name;
  std::uint8_t type;
  bool ascending;
  ByteVec stored;  // as a row holds it
  ByteVec segment;
};

class FixedValueSegmentTest : public ::testing::TestWithParam<FixedCase> {};

// Compares an optional with a vector, so an empty result never equals an expected segment.
TEST_P(FixedValueSegmentTest, EncodesTheStoredValue) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FixedValueSegment(c.type, c.ascending, c.stored), c.segment);
}

// Long302 traced: the row bytes 2E 01 00 00 read little-endian are 302 (0x12E). Big-endian they
// are 00 00 01 2E; with the sign bit inverted, 80 00 01 2E, after the 7F flag. Descending inverts
// those bytes to 7F FF FE D1, after the 80 flag.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedValueSegmentTest,
    ::testing::Values(
        // 302, as ID 302 stands in empty-indexed-jet4.mdb's primary key.
        FixedCase{"Long302", kLong, true, {0x2E, 0x01, 0x00, 0x00}, {0x7F, 0x80, 0x00, 0x01, 0x2E}},
        FixedCase{"Long302Descending", kLong, false, {0x2E, 0x01, 0x00, 0x00},
                  {0x80, 0x7F, 0xFF, 0xFE, 0xD1}},
        FixedCase{"LongMinusOne", kLong, true, {0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}},
        FixedCase{"Byte", 0x02, true, {0x05}, {0x7F, 0x05}},
        FixedCase{"ByteDescending", 0x02, false, {0x05}, {0x80, 0xFA}},
        // 1.0 is 3F F0 00.. big-endian; -1.0 is BF F0 00.., all inverted.
        FixedCase{"DoubleOne", kDouble, true, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                  {0x7F, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
        FixedCase{"DoubleMinusOne", kDouble, true, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF},
                  {0x7F, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        FixedCase{"DoubleMinusOneDescending", kDouble, false, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF},
                  {0x80, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Byte vectors compare lexicographically and unsigned, as index keys sort. So ascending segments
// must come out in the values' order. Descending ones must come out strictly the other way, since
// `previous <= *s` has to be false for them.
TEST(FixedValueSegmentTest, OrdersAsTheNumbers) {
  // -0.0 and 0.0 still give distinct segments. -0.0 is negative and so fully inverted (7F FF ..),
  // while 0.0 only has its sign bit inverted (80 00 ..). Their order therefore holds in both
  // directions.
  const double values[] = {-1e9, -2.5, -0.0, 0.0, 1e-300, 3.0, 1e9};
  for (bool ascending : {true, false}) {
    // Empty at the start of each direction, so the first value is compared with nothing.
    ByteVec previous;
    for (double v : values) {
      auto s = FixedValueSegment(kDouble, ascending, Stored(&v, sizeof v));
      ASSERT_TRUE(s);
      if (!previous.empty()) {
        // Streams the value whose segment broke the order.
        EXPECT_EQ(ascending, previous <= *s) << v;
      }
      previous = *s;
    }
  }
}

// Two kinds of input give nothing: types outside the fixed-size list, and a stored value whose
// size does not match its type.
TEST(FixedValueSegmentTest, IsNothingForOtherTypes) {
  EXPECT_FALSE(FixedValueSegment(kColText, true, ByteVec{0x41, 0x00}));
  EXPECT_FALSE(FixedValueSegment(kGuid, true, ByteVec(16)));
  EXPECT_FALSE(FixedValueSegment(kLong, true, ByteVec(3)));  // a Long is 4 bytes
}

// Ascending, Yes (00) sorts before No (FF). Descending inverts the value byte as well as changing
// the flag, so Yes becomes 80 FF.
TEST(BooleanSegmentTest, PutsYesFirstWhenAscending) {
  EXPECT_EQ(BooleanSegment(true, true), (ByteVec{0x7F, 0x00}));
  EXPECT_EQ(BooleanSegment(false, true), (ByteVec{0x7F, 0xFF}));
  EXPECT_EQ(BooleanSegment(true, false), (ByteVec{0x80, 0xFF}));
}

}  // namespace
}  // namespace azl::jet
