#include "dbengine/format/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "dbengine/os/code_page.h"

namespace azl::jet {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point from UTF-8 at s[i], advancing i. Malformed input
// gives U+FFFD and consumes one byte, so every input terminates.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp > 0x10FFFF ? kReplacement : cp;
}

std::u32string ToCodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
  return out;
}

// Windows-1252's bytes 0x80..0x9F; the rest of the code page is Latin-1.
// Zero marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t Cp1252ToCodePoint(std::uint8_t b) {
  if (b < 0x80 || b >= 0xA0) return b;
  char16_t c = kCp1252High[b - 0x80];
  return c == 0 ? kReplacement : c;
}

int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
    if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return static_cast<int>(0x80 + k);
  }
  return -1;
}

// Simple case folding for the scripts Access files name things in: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic. Other characters fold to
// themselves.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      return (c % 2 == 1) ? c + 1 : c;
    }
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// The base letter of an accented Latin letter (already case-folded), so that
// accents decide only between names that are otherwise equal.
char32_t BaseLetter(char32_t c) {
  static constexpr char kLatin1[] =  // U+00E0..U+00FF, lower case
      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
  if (c >= 0xE0 && c <= 0xFF && c != 0xF7) return static_cast<unsigned char>(kLatin1[c - 0xE0]);
  if (c == 0xDF) return 's';
  if (c >= 0x100 && c <= 0x17F) {
    static constexpr char kExtA[] =  // U+0100..U+017F
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii"
        "iijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssss"
        "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";
    static_assert(sizeof(kExtA) - 1 == 0x80, "one letter per code point");
    return static_cast<unsigned char>(kExtA[c - 0x100]);
  }
  return c;
}

enum class CharClass { kOther = 0, kDigit = 1, kLetter = 2 };

CharClass ClassOf(char32_t folded) {
  if (folded >= '0' && folded <= '9') return CharClass::kDigit;
  if (folded >= 'a' && folded <= 'z') return CharClass::kLetter;
  if (folded >= 0xC0 && folded != 0xD7 && folded != 0xF7) return CharClass::kLetter;
  return CharClass::kOther;
}

struct SortKey {
  std::u32string primary;    // class-ranked base letters
  std::u32string secondary;  // folded letters: accents
  std::u32string tertiary;   // original letters: case
};

SortKey KeyOf(std::string_view name) {
  SortKey key;
  for (char32_t c : ToCodePoints(name)) {
    const char32_t folded = FoldCase(c);
    const char32_t base = BaseLetter(folded);
    const auto cls = static_cast<char32_t>(ClassOf(folded));
    key.primary.push_back((cls << 21) | base);
    key.secondary.push_back(folded);
    key.tertiary.push_back(c);
  }
  return key;
}

}  // namespace

TextCodec TextCodec::Ucs2() { return TextCodec(0); }

TextCodec TextCodec::CodePage(std::uint16_t code_page) {
  // 0 would mean UTF-16 here; a Jet 3 header that says 0 means the default.
  return TextCodec(code_page == 0 ? 1252 : code_page);
}

bool TextCodec::IsPlainAscii(Bytes bytes) const {
  if (!is_ucs2()) {
    return code_page_ == 1252 &&
           std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
  }
  // A value that starts FF FE is compressed, whatever follows.
  if (bytes.size() % 2 != 0 || (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)) {
    return false;
  }
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    if (bytes[i] >= 0x80 || bytes[i + 1] != 0) return false;
  }
  return true;
}

std::string TextCodec::Decode(Bytes bytes) const {
  std::string out;
  if (IsPlainAscii(bytes)) {
    out.resize(bytes.size() / unit_size());
    for (std::size_t j = 0; j < out.size(); ++j) {
      out[j] = static_cast<char>(bytes[j * unit_size()]);
    }
    return out;
  }
  if (is_ucs2()) {
    out.reserve(bytes.size());
    std::size_t i = 0;
    bool compressed = false;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
      compressed = true;
      i = 2;
    }
    std::u16string units;
    units.reserve(bytes.size());
    while (i < bytes.size()) {
      if (compressed) {
        if (bytes[i] == 0) {
          compressed = false;
          ++i;
        } else {
          units.push_back(bytes[i++]);
        }
      } else if (i + 1 < bytes.size()) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        // In a compressed value a lone zero byte switches back to one byte
        // per character; plain values never start with FF FE, so this only
        // applies after a switch.
        if (bytes[i] == 0 && i >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
          compressed = true;
          ++i;
          continue;
        }
        units.push_back(unit);
        i += 2;
      } else {
        units.push_back(kReplacement);  // a dangling odd byte
        ++i;
      }
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
      char32_t cp = units[k];
      if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
          units[k + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[k + 1] - 0xDC00);
        ++k;
      }
      AppendUtf8(out, cp);
    }
    return out;
  }
  if (code_page_ == 1252) {
    for (std::uint8_t b : bytes) AppendUtf8(out, Cp1252ToCodePoint(b));
    return out;
  }
  // Other code pages are the platform's to convert (code_page.h).
  if (auto converted = CodePageToUtf8(
          code_page_,
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return *converted;
  }
  // Unknown code page or unmappable bytes: keep ASCII, mark the rest.
  out.clear();
  for (std::uint8_t b : bytes) AppendUtf8(out, b < 0x80 ? b : kReplacement);
  return out;
}

bool TextCodec::DecodesToEmpty(Bytes bytes) const {
  if (bytes.empty()) return true;
  if (!is_ucs2()) {
    // Code page 1252 gives one character for every byte; another code page
    // is the platform's, so ask it.
    return code_page_ != 1252 && Decode(bytes).empty();
  }
  // Plain UTF-16 gives a character (or U+FFFD) for any byte. A compressed
  // value is empty only while every byte is a mode switch, Decode's rules
  // followed step by step: a zero byte switches either way, except a last
  // lone byte in two-byte mode, which Decode keeps as U+FFFD.
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return false;
  bool compressed = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] != 0) return false;
    if (!compressed && i + 1 == bytes.size()) return false;
    compressed = !compressed;
  }
  return true;
}

std::vector<std::uint8_t> TextCodec::Encode(std::string_view utf8) const {
  std::vector<std::uint8_t> out;
  // ASCII, as nearly every name is, is the same in UTF-16 and every code
  // page we write.
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if ((is_ucs2() || code_page_ == 1252) && std::all_of(utf8.begin(), utf8.end(), ascii)) {
    out.reserve(is_ucs2() ? 2 * utf8.size() : utf8.size());
    for (char c : utf8) {
      out.push_back(static_cast<std::uint8_t>(c));
      if (is_ucs2()) out.push_back(0);
    }
    return out;
  }
  const std::u32string cps = ToCodePoints(utf8);
  if (is_ucs2()) {
    out.reserve(cps.size() * 2);
    for (char32_t cp : cps) {
      if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        const char16_t hi = static_cast<char16_t>(0xD800 + (v >> 10));
        const char16_t lo = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        out.insert(out.end(), {static_cast<std::uint8_t>(hi), static_cast<std::uint8_t>(hi >> 8),
                               static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(lo >> 8)});
      } else {
        out.push_back(static_cast<std::uint8_t>(cp));
        out.push_back(static_cast<std::uint8_t>(cp >> 8));
      }
    }
    return out;
  }
  if (code_page_ == 1252) {
    for (char32_t cp : cps) {
      const int b = CodePointToCp1252(cp);
      out.push_back(b < 0 ? '?' : static_cast<std::uint8_t>(b));
    }
    return out;
  }
  for (char32_t cp : cps) {
    std::string one;
    AppendUtf8(one, cp);
    const std::optional<std::string> bytes = Utf8ToCodePage(code_page_, one);
    if (!bytes || bytes->empty()) {
      out.push_back(cp < 0x80 ? static_cast<std::uint8_t>(cp) : '?');
    } else {
      out.insert(out.end(), bytes->begin(), bytes->end());
    }
  }
  return out;
}

std::string CaseFolded(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    // ASCII, nearly every name, folds byte by byte.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      out.push_back(FoldedAscii(static_cast<char>(byte)));
      ++i;
    } else {
      AppendUtf8(out, FoldCase(NextCodePoint(name, i)));
    }
  }
  return out;
}

std::uint32_t FoldedNameHash(std::string_view name) {
  FoldedNameHasher hash;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    char32_t folded;
    if (byte < 0x80) {
      folded = static_cast<unsigned char>(FoldedAscii(static_cast<char>(byte)));
      ++i;
    } else {
      folded = FoldCase(NextCodePoint(name, i));
    }
    hash.Add(folded);
  }
  return hash.End();
}

std::u32string NameSortKey(std::string_view name) {
  // The three levels of NameLess one after the other, each element shifted
  // above 0 so that the 0 between levels sorts a shorter level first, then
  // the bytes themselves as the final tie-break.
  const SortKey k = KeyOf(name);
  std::u32string key;
  key.reserve(3 * k.primary.size() + name.size() + 3);
  for (char32_t c : k.primary) key.push_back(c + 1);
  key.push_back(0);
  for (char32_t c : k.secondary) key.push_back(c + 1);
  key.push_back(0);
  // Lower case before upper case: the tertiary level sorts in reverse.
  for (char32_t c : k.tertiary) key.push_back(0x7FFFFFFF - c);
  key.push_back(0);
  for (char c : name) key.push_back(static_cast<unsigned char>(c) + 1);
  return key;
}

bool NameLess(std::string_view a, std::string_view b) {
  return NameSortKey(a) < NameSortKey(b);
}

}  // namespace azl::jet

namespace azl {

bool NamesEqual(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Two ASCII bytes compare without decoding; a non-ASCII character may
    // fold to an ASCII one, so anything else is decoded and folded.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {
      if (jet::FoldedAscii(static_cast<char>(x)) != jet::FoldedAscii(static_cast<char>(y))) return false;
      ++i;
      ++j;
    } else if (jet::FoldCase(jet::NextCodePoint(a, i)) != jet::FoldCase(jet::NextCodePoint(b, j))) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

bool IsSystemTableName(std::string_view name) { return name.starts_with("MSys"); }

}  // namespace azl
