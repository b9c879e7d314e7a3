// Text as Jet files store it, and names compared the way Access compares them.
//
// Jet 3 stores names and text in the database's Windows code page; Jet 4 and
// ACE store UTF-16LE, which text columns may keep in a compressed form
// (docs/format.md, "Text"). Everything leaves this layer as UTF-8.
#ifndef AZLEDIT_DBENGINE_FORMAT_TEXT_H_
#define AZLEDIT_DBENGINE_FORMAT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/names.h"

namespace azl::jet {

class TextCodec {
 public:
  // Jet 4 and ACE: UTF-16LE, with the compressed form decoded where found.
  static TextCodec Ucs2();
  // Jet 3: a Windows code page such as 1252.
  static TextCodec CodePage(std::uint16_t code_page);

  bool is_ucs2() const { return code_page_ == 0; }
  std::uint16_t code_page() const { return code_page_; }

  // Bytes as stored, to UTF-8. Never fails: a byte the code page cannot map,
  // or a lone surrogate, becomes U+FFFD.
  std::string Decode(Bytes bytes) const;

  // Whether the bytes are ASCII text in the plain form (UTF-16 not
  // compressed, or code page 1252), as nearly every name is: then Decode
  // gives character i as bytes[i * unit_size()], without decoding.
  bool IsPlainAscii(Bytes bytes) const;
  std::size_t unit_size() const { return is_ucs2() ? 2 : 1; }

  // Whether Decode(bytes) is the empty string: no bytes at all, or (UTF-16)
  // a compressed value of nothing but mode switches. Reads at most up to
  // the first byte that makes a character.
  bool DecodesToEmpty(Bytes bytes) const;

  // UTF-8 to bytes in the plain stored form (never compressed). A character
  // the code page cannot hold becomes '?'.
  std::vector<std::uint8_t> Encode(std::string_view utf8) const;

 private:
  explicit TextCodec(std::uint16_t code_page) : code_page_(code_page) {}
  std::uint16_t code_page_;  // 0 = UTF-16LE
};

// A name with its case folded: NamesEqual(a, b) exactly when
// CaseFolded(a) == CaseFolded(b). For lookups that compare many names.
std::string CaseFolded(std::string_view name);

// CaseFolded of one ASCII character.
inline char FoldedAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A hash of the case-folded name, never 0: names NamesEqual calls equal
// hash equal, so a lookup compares names only where the hashes match.
std::uint32_t FoldedNameHash(std::string_view name);

// FoldedNameHash one folded character at a time, for names not at hand as
// UTF-8: Begin, then Add for each folded code point, then End.
class FoldedNameHasher {
 public:
  void Add(char32_t folded) { hash_ = (hash_ ^ static_cast<std::uint32_t>(folded)) * 16777619u; }
  std::uint32_t End() const { return hash_ == 0 ? 1 : hash_; }

 private:
  std::uint32_t hash_ = 2166136261u;  // FNV-1a
};

// The order in which Access lists names: case-insensitive, accents and then
// case deciding only between names that are otherwise equal; punctuation and
// spaces before digits, digits before letters. A strict weak ordering; names
// that differ in any byte are never equivalent.
bool NameLess(std::string_view a, std::string_view b);

// A key that orders as NameLess does: NameLess(a, b) exactly when
// NameSortKey(a) < NameSortKey(b). Sorting many names compares keys made
// once instead of remaking them for every comparison.
std::u32string NameSortKey(std::string_view name);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_TEXT_H_
