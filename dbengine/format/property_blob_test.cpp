/*
 * Tests PropertyBlob against a blob Access wrote and against small blobs built by hand in hex.
 * They check case-insensitive reads of AllowZeroLength and the one-byte edit in place. They check
 * growth that appends a pool name, an entry or a whole set while every other byte stays put, and a
 * new blob built from nothing. They check name matching across codecs and compressed storage, and
 * that each kind of damage fails with kCorruption. Each written blob is parsed again, so the
 * writer and the parser check each other.
 */
#include "dbengine/format/property_blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace azl::jet {
namespace {

// Only hex digits are kept, so spaces in the literals just group fields; digits are read in pairs
// and an odd last digit is dropped.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Two lowercase hex digits per byte, so text can be spliced into FromHex input; an embedded NUL
// counts as a byte, as the four-byte signatures need.
std::string Ascii(std::string_view s) {
  std::string hex;
  char buf[3];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    hex += buf;
  }
  return hex;
}

// Table1 of the Jet 4 "azl-mixed" fixture keeps its 2194-byte blob as the
// single long-value row that starts at offset 1902 of page 29.
std::vector<std::uint8_t> Jet4Table1Blob() {
  const std::string file =
      azl::testing::ReadFileBytes(azl::testing::DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  // With 4096-byte pages this is 29 * 4096 + 1902 = 120686.
  const std::size_t start = 29 * 4096 + 1902;
  return std::vector<std::uint8_t>(file.begin() + start, file.begin() + start + 2194);
}

TEST(PropertyBlobTest, ReadsAccessWrittenBlob) {
  const std::vector<std::uint8_t> blob = Jet4Table1Blob();
  auto parsed = PropertyBlob::Parse(blob, TextCodec::Ucs2());
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(parsed->AllowZeroLength("A"), std::optional<bool>(false));
  EXPECT_EQ(parsed->AllowZeroLength("a"), std::optional<bool>(false));  // names ignore case
  EXPECT_EQ(parsed->AllowZeroLength("B"), std::optional<bool>(false));
  // No set names this column, so the property is not stored, which differs from false.
  EXPECT_EQ(parsed->AllowZeroLength("NoSuchColumn"), std::nullopt);
  // Column A's set starts at blob offset 1149; its AllowZeroLength entry is
  // the fifth, with the value byte 0x40 bytes into the chunk.
  EXPECT_EQ(parsed->AllowZeroLengthValueOffset("A"), std::optional<std::size_t>(1149 + 0x40));
}

// Byte 1213 is 1149 + 0x40, the value offset checked in ReadsAccessWrittenBlob; every other byte
// must stay equal.
TEST(PropertyBlobTest, StoredValueChangesInPlace) {
  const std::vector<std::uint8_t> blob = Jet4Table1Blob();
  auto parsed = PropertyBlob::Parse(blob, TextCodec::Ucs2());
  ASSERT_TRUE(parsed.ok());
  const std::vector<std::uint8_t> changed = parsed->WithAllowZeroLength("a", true);
  // A stored value is a same-size edit, so the length cannot change.
  ASSERT_EQ(changed.size(), blob.size());
  for (std::size_t i = 0; i < blob.size(); ++i) {
    if (i == 1213) {
      EXPECT_EQ(changed[i], 0x01);
    } else {
      ASSERT_EQ(changed[i], blob[i]) << "byte " << i;
    }
  }
  auto reparsed = PropertyBlob::Parse(changed, TextCodec::Ucs2());
  ASSERT_TRUE(reparsed.ok());
  EXPECT_EQ(reparsed->AllowZeroLength("A"), std::optional<bool>(true));
  // B's set is not touched, so B still reads false.
  EXPECT_EQ(reparsed->AllowZeroLength("B"), std::optional<bool>(false));
}

// A small Jet 3 blob worked out by hand: a pool holding "ColumnOrder" and a
// set for column A with ColumnOrder = 5.
const std::string kJet3Pool = "13000000 8000 0b00" + Ascii("ColumnOrder");
// With kJet3Pool (0x13 = 19 bytes: 6 header, 2 length, 11 name), this set is 0x17 = 23 bytes: the
// 6-byte header, a 7-byte name block (4 + 2 + the one byte of "A") and one 10-byte entry of type 3
// that names pool index 0 and holds the 2-byte value 5.
const std::string kJet3SetA = "17000000 0100 07000000 0100 41 0a00 00 03 0000 0200 0500";

// One growth case: the blob before, the column and value asked for, and the exact bytes expected
// after.
struct GrowthCase {
  const char* what;
  std::string before;
  const char* column;
  bool value;
  std::string after;
};

TEST(PropertyBlobTest, MissingPropertyIsAddedAndNothingElseMoves) {
  const std::string sig = Ascii(std::string_view("KKD\0", 4));
  // In the first case the pool grows from 0x13 to 0x24 (19 + 2 + 15 bytes for the new name, index
  // 1), and A's set grows from 0x17 to 0x20 by one 9-byte entry: flag 1, type 1, index 1, value
  // length 1, value 01. The other cases cover these: a missing set is appended after A's, a
  // lowercase pool name is reused, and an entry of another form is replaced where it stood, so
  // that set shrinks from 0x21 to 0x20. A signature-only blob gets a pool and a set that use index
  // 0.
  const GrowthCase cases[] = {
      {"set exists, name missing from the pool", sig + kJet3Pool + kJet3SetA, "a", true,
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("AllowZeroLength") +
           "20000000 0100 07000000 0100 41 0a00 00 03 0000 0200 0500" +
           "0900 01 01 0100 0100 01"},
      {"no set for the column", sig + kJet3Pool + kJet3SetA, "B", false,
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("AllowZeroLength") +
           kJet3SetA + "16000000 0100 07000000 0100 42 0900 01 01 0100 0100 00"},
      {"name already in the pool",
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("allowzerolength") +
           kJet3SetA,
       "A", true,
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("allowzerolength") +
           "20000000 0100 07000000 0100 41 0a00 00 03 0000 0200 0500" +
           "0900 01 01 0100 0100 01"},
      {"an entry in an unusual form is replaced",
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("AllowZeroLength") +
           "21000000 0100 07000000 0100 41 0a00 00 01 0100 0200 0000 0a00 00 03 0000 0200 0500",
       "A", true,
       sig + "24000000 8000 0b00" + Ascii("ColumnOrder") + "0f00" + Ascii("AllowZeroLength") +
           "20000000 0100 07000000 0100 41 0900 01 01 0100 0100 01 0a00 00 03 0000 0200 0500"},
      {"signature only", sig, "A", true,
       sig + "17000000 8000 0f00" + Ascii("AllowZeroLength") +
           "16000000 0100 07000000 0100 41 0900 01 01 0000 0100 01"},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.what);
    // KKD is the signature for code-page blobs, so these blobs are read with a code-page codec.
    auto parsed = PropertyBlob::Parse(FromHex(c.before), TextCodec::CodePage(1252));
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    // Output must match byte for byte and then read back as the value that was set.
    EXPECT_EQ(parsed->WithAllowZeroLength(c.column, c.value), FromHex(c.after));
    auto reparsed = PropertyBlob::Parse(FromHex(c.after), TextCodec::CodePage(1252));
    ASSERT_TRUE(reparsed.ok());
    EXPECT_EQ(reparsed->AllowZeroLength(c.column), std::optional<bool>(c.value));
  }
}

TEST(PropertyBlobTest, NewBlobForTableWithout) {
  // MR2 blobs store names in UTF-16, so the pool chunk is 0x26 = 38 = 6 + 2 + 30 bytes: 15
  // characters of two bytes each.
  std::string expected = Ascii(std::string_view("MR2\0", 4)) + "26000000 8000 1e00";
  for (char ch : std::string_view("AllowZeroLength")) expected += Ascii(std::string(1, ch)) + "00";
  // 23 = the 6-byte header, an 8-byte name block (4 + 2 + two bytes of "T") and the 9-byte entry
  // that names index 0.
  expected += "17000000 0100 08000000 0200 5400 0900 01 01 0000 0100 00";
  EXPECT_EQ(PropertyBlob::NewWithAllowZeroLengths(TextCodec::Ucs2(), {{"T", false}}),
            FromHex(expected));

  // Several columns share the one pool name.
  auto two = PropertyBlob::Parse(
      PropertyBlob::NewWithAllowZeroLengths(TextCodec::Ucs2(), {{"T", false}, {"U", true}}),
      TextCodec::Ucs2());
  // Both sets resolve their entries through the one AllowZeroLength name in the pool.
  ASSERT_TRUE(two.ok()) << two.status().message();
  EXPECT_EQ(two->AllowZeroLength("T"), std::optional<bool>(false));
  EXPECT_EQ(two->AllowZeroLength("U"), std::optional<bool>(true));
}

// A column's set is found under any name NamesEqual calls its own, whether
// the stored name is plain ASCII, compressed, or in a code page.
TEST(PropertyBlobTest, FindsColumnsAsNamesEqualDoes) {
  // Field1 against Field12 shows that a prefix never matches, in either direction. U+0130 matches
  // plain i both ways, and in the code page ß does not match "ss".
  const struct {
    TextCodec codec;
    const char* stored;
    const char* asked;
    bool found;
  } cases[] = {
      {TextCodec::Ucs2(), "Field12", "FIELD12", true},
      {TextCodec::Ucs2(), "Field12", "Field1", false},
      {TextCodec::Ucs2(), "Field1", "Field12", false},
      {TextCodec::Ucs2(), "Gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\x96\xC3\x9F" "E", true},
      {TextCodec::Ucs2(), "\xC4\xB0" "d", "id", true},  // U+0130 folds to 'i'
      {TextCodec::Ucs2(), "id", "\xC4\xB0" "D", true},
      {TextCodec::CodePage(1252), "Field12", "fIELD12", true},
      {TextCodec::CodePage(1252), "Gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\x96\xC3\x9F" "E", true},
      {TextCodec::CodePage(1252), "Gr\xC3\xB6\xC3\x9F" "e", "Grosse", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
    // The stored name goes in the second set, after Other, so the lookup has to pass over a set
    // whose name differs.
    auto blob = PropertyBlob::Parse(
        PropertyBlob::NewWithAllowZeroLengths(c.codec, {{"Other", false}, {c.stored, true}}),
        c.codec);
    ASSERT_TRUE(blob.ok()) << blob.status().message();
    EXPECT_EQ(blob->AllowZeroLength(c.asked), c.found ? std::optional<bool>(true) : std::nullopt);
    // The offset lookup must agree with the value lookup on which names match.
    EXPECT_EQ(blob->AllowZeroLengthValueOffset(c.asked).has_value(), c.found);
  }
  // A set stored compressed (FF FE, one byte a character) is the same name.
  std::vector<std::uint8_t> compressed = PropertyBlob::NewWithAllowZeroLengths(
      TextCodec::Ucs2(), {{"Ab", true}});
  const std::vector<std::uint8_t> plain_name = {'A', 0, 'b', 0};
  // Finds the UTF-16 bytes of "Ab" so they can be rewritten in place as FF FE plus one byte per
  // character; the 4 bytes keep every length unchanged.
  auto at = std::search(compressed.begin(), compressed.end(), plain_name.begin(), plain_name.end());
  ASSERT_NE(at, compressed.end());
  *at = 0xFF, *(at + 1) = 0xFE, *(at + 2) = 'A', *(at + 3) = 'b';  // same length: 4 bytes
  auto parsed = PropertyBlob::Parse(compressed, TextCodec::Ucs2());
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  // Matched case-insensitively against the compressed "Ab".
  EXPECT_EQ(parsed->AllowZeroLength("AB"), std::optional<bool>(true));
}

// Each malformed blob must fail with kCorruption instead of parsing.
TEST(PropertyBlobTest, DamageIsReportedNotRead) {
  const std::string sig = Ascii(std::string_view("KKD\0", 4));
  const struct {
    const char* what;
    // Worked limits: a 5-byte chunk is shorter than its 6-byte header; a 10-byte pool holds 2 name
    // bytes but declares 11; an 11-byte entry has only 10 bytes left; a 2-byte value in a 10-byte
    // entry leaves no room for 3; index 1 is outside a one-name pool; a 7-byte name block has room
    // for 1 name byte, not 2.
    std::string hex;
  } cases[] = {
      {"wrong signature", Ascii(std::string_view("MR2\0", 4)) + kJet3Pool},
      {"empty", ""},
      {"chunk longer than the blob", sig + "ff000000 8000 0b00" + Ascii("ColumnOrder")},
      {"chunk shorter than its header", sig + "05000000 8000"},
      {"chunk header cut off", sig + "1300"},
      {"pool name runs past its chunk", sig + "0a000000 8000 0b00 4142"},
      {"second pool", sig + kJet3Pool + kJet3Pool},
      {"entry runs past its chunk",
       sig + kJet3Pool + "17000000 0100 07000000 0100 41 0b00 00 03 0000 0200 0500"},
      {"value longer than its entry",
       sig + kJet3Pool + "17000000 0100 07000000 0100 41 0a00 00 03 0000 0300 0500"},
      {"name index outside the pool",
       sig + kJet3Pool + "17000000 0100 07000000 0100 41 0a00 00 03 0100 0200 0500"},
      {"set name longer than its block",
       sig + kJet3Pool + "17000000 0100 07000000 0200 41 0a00 00 03 0000 0200 0500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = PropertyBlob::Parse(FromHex(c.hex), TextCodec::CodePage(1252));
    ASSERT_FALSE(parsed.ok());
    // The code is checked as well as the failure, so damage is told apart from other errors.
    EXPECT_EQ(parsed.status().code(), Code::kCorruption);
  }
}

}  // namespace
}  // namespace azl::jet
