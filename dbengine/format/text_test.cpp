/*
 * Tests the text layer against the stored forms it must read and write: UTF-16LE in plain and
 * compressed form and code-page bytes decoded to UTF-8, DecodesToEmpty checked against Decode,
 * Encode producing only the plain form, and name comparison and ordering. The tests are table
 * driven, and SCOPED_TRACE labels each row so a failure names its case.
 */
#include "dbengine/format/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace azl::jet {
namespace {

// Each int is truncated to 8 bits, so a case can mix character literals, hex bytes and 0 without
// casts.
std::vector<std::uint8_t> B(std::initializer_list<int> bytes) {
  std::vector<std::uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// The compressed cases begin FF FE; after that a single byte is a code point below U+0100 (0xE4
// gives U+00E4), and a 0 byte switches to two-byte units and back, so A, 0, AC 20, 0, z reads A,
// U+20AC, z.
TEST(TextCodecTest, DecodesStoredForms) {
  const struct {
    const char* what;
    TextCodec codec;
    std::vector<std::uint8_t> bytes;
    std::string utf8;
  } cases[] = {
      {"UTF-16LE", TextCodec::Ucs2(), B({'G', 0, 0xF6, 0, 0xDF, 0, 'e', 0}), "G\xC3\xB6\xC3\x9F" "e"},
      {"euro sign", TextCodec::Ucs2(), B({0xAC, 0x20}), "\xE2\x82\xAC"},
      {"surrogate pair", TextCodec::Ucs2(), B({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
      {"compressed", TextCodec::Ucs2(), B({0xFF, 0xFE, 'A', 'b', 0xE4}), "Ab\xC3\xA4"},
      {"compressed, switching to two bytes and back", TextCodec::Ucs2(),
       B({0xFF, 0xFE, 'A', 0, 0xAC, 0x20, 0, 'z'}), "A\xE2\x82\xAC" "z"},
      {"plain ASCII", TextCodec::Ucs2(), B({'A', 0, 'b', 0}), "Ab"},
      {"plain ASCII with a dangling byte", TextCodec::Ucs2(), B({'A', 0, 'b'}),
       "A\xEF\xBF\xBD"},
      {"code page 1252", TextCodec::CodePage(1252), B({'U', 'm', 's', 0xE4, 't', 'z', 'e', 0x80}),
       "Ums\xC3\xA4tze\xE2\x82\xAC"},
      {"code page 1251", TextCodec::CodePage(1251), B({0xC0}), "\xD0\x90"},
      {"a byte 1252 leaves undefined", TextCodec::CodePage(1252), B({0x81}), "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.codec.Decode(c.bytes), c.utf8);
  }
}

// Empty exactly when Decode gives nothing: no bytes, or a compressed value
// of nothing but mode switches (a last lone byte in two-byte mode is a
// character of its own, U+FFFD).
TEST(TextCodecTest, TellsAnEmptyValueAsDecodeWould) {
  // FF FE 0 0 is not empty: the first 0 enters two-byte mode, and the second is then a lone last
  // byte, which decodes to U+FFFD. With a third 0, the pair of zeros switches back and forth
  // instead. FF alone has no FF FE marker, so it is a dangling plain byte.
  const struct {
    TextCodec codec;
    std::vector<std::uint8_t> bytes;
    bool empty;
  } cases[] = {
      {TextCodec::Ucs2(), B({}), true},
      {TextCodec::Ucs2(), B({0xFF, 0xFE}), true},
      {TextCodec::Ucs2(), B({0xFF, 0xFE, 0}), true},
      {TextCodec::Ucs2(), B({0xFF, 0xFE, 0, 0}), false},
      {TextCodec::Ucs2(), B({0xFF, 0xFE, 0, 0, 0}), true},
      {TextCodec::Ucs2(), B({0xFF, 0xFE, 0, 0, 0, 'a'}), false},
      {TextCodec::Ucs2(), B({0xFF, 0xFE, 'a'}), false},
      {TextCodec::Ucs2(), B({0xFF}), false},
      {TextCodec::Ucs2(), B({0, 0}), false},
      {TextCodec::CodePage(1252), B({}), true},
      {TextCodec::CodePage(1252), B({0}), false},
      {TextCodec::CodePage(1251), B({0xC0}), false},
  };
  for (const auto& c : cases) {
    // The rows carry no name, so the bytes themselves label a failure.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(c.codec.DecodesToEmpty(c.bytes), c.empty);
    // Both functions are checked on every row, so any disagreement between them shows up.
    EXPECT_EQ(c.codec.Decode(c.bytes).empty(), c.empty);
  }
}

// Even pure ASCII in UTF-16 gets a zero high byte rather than the compressed form; U+1F600 becomes
// a surrogate pair; and U+0410, which has no byte in 1252, becomes '?'.
TEST(TextCodecTest, EncodesPlainForm) {
  EXPECT_EQ(TextCodec::Ucs2().Encode("A\xE2\x82\xAC"), B({'A', 0, 0xAC, 0x20}));
  EXPECT_EQ(TextCodec::Ucs2().Encode("\xF0\x9F\x98\x80"), B({0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(TextCodec::CodePage(1252).Encode("\xC3\xA4\xE2\x82\xAC"), B({0xE4, 0x80}));
  EXPECT_EQ(TextCodec::CodePage(1252).Encode("\xD0\x90"), B({'?'}));
  EXPECT_EQ(TextCodec::Ucs2().Encode("Ab"), B({'A', 0, 'b', 0}));
  EXPECT_EQ(TextCodec::CodePage(1252).Encode("Ab"), B({'A', 'b'}));
}

// Only case is ignored: ß matches ß with no expansion, and "aä" differs from "aa" because accents
// still count.
TEST(NamesTest, EqualIgnoresCaseOnly) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Table1", "TABLE1", true},
      {"gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\x96\xC3\x9F" "E", true},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true},
      {"Table1", "Table2", false},
      {"Table", "Table1", false},
      {"a\xC3\xA4", "aa", false},
      {"\xC4\xB0" "d", "ID", true},  // U+0130 folds to an ASCII letter
      {"Id", "\xC4\xB0" "D", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(NamesEqual(c.a, c.b), c.equal);
    // This holds CaseFolded to its promise of agreeing exactly with NamesEqual.
    EXPECT_EQ(CaseFolded(c.a) == CaseFolded(c.b), c.equal);
    // Hashes are compared only for equal names, since unequal names may share a hash.
    if (c.equal) EXPECT_EQ(FoldedNameHash(c.a), FoldedNameHash(c.b));
  }
}

// The list pins each rule: "Arger", "Ärger", "Asche" has the accent decide only a tie; "Order
// Details" before "Orders" puts a space before letters; "Table1_desc" before "Table10" puts
// punctuation before digits; "table2" before "Table2" breaks the remaining tie by case.
TEST(NamesTest, OrderIsCaseInsensitiveWithPunctuationBeforeDigitsBeforeLetters) {
  const std::vector<std::string> expected = {
      "_first",  "1st",        "abc",     "ABD",       "Arger", "\xC3\x84rger", "Asche",
      "Order Details", "Orders", "Table1", "Table1_desc", "Table10", "table2",   "Table2",
  };
  std::vector<std::string> names = expected;
  // Reversing first makes sort move every name, so an already sorted input cannot pass by
  // accident.
  std::reverse(names.begin(), names.end());
  std::sort(names.begin(), names.end(), NameLess);
  EXPECT_EQ(names, expected);
  std::reverse(names.begin(), names.end());
  // The same sort through NameSortKey must give the same order as NameLess.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return NameSortKey(a) < NameSortKey(b);
  });
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace azl::jet
