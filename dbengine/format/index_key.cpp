/*
 * Splits a stored index key into one segment per index column, and builds the segments a key holds
 * for integers, floating-point numbers and dates, Yes/No values and zero-length text. SplitKeyInto
 * walks the key from offset 0. Each segment starts with a flag byte that marks a Null or a value,
 * and the flags differ by column direction. A value's length follows from its type's form in
 * FormOf: a fixed size, text up to its end marker, or 9-byte binary blocks. The key must be used
 * up exactly; too few or leftover bytes are reported as corruption.
 */
#include "dbengine/format/index_key.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "dbengine/format/column_type.h"

namespace azl::jet {
namespace {

// How the bytes after a value's flag end.
enum class ValueForm { kFixed, kText, kBinaryBlocks, kUnknown };

struct KeyForm {
  ValueForm form = ValueForm::kUnknown;
  std::size_t size = 0;  // kFixed only
};

// Any type not listed maps to kUnknown, which SplitKeyInto reports as not supported before it
// reads that column's bytes.
KeyForm FormOf(std::uint8_t type) {
  switch (type) {
    case 0x01: return {ValueForm::kFixed, 1};   // Yes/No
    case 0x02: return {ValueForm::kFixed, 1};   // Byte
    case 0x03: return {ValueForm::kFixed, 2};   // Integer
    case 0x04: return {ValueForm::kFixed, 4};   // Long
    case 0x05: return {ValueForm::kFixed, 8};   // Currency
    case 0x06: return {ValueForm::kFixed, 4};   // Single
    case 0x07: return {ValueForm::kFixed, 8};   // Double
    case 0x08: return {ValueForm::kFixed, 8};   // Date/Time
    case 0x09: return {ValueForm::kBinaryBlocks, 0};
    case kColText:
    case kColMemo: return {ValueForm::kText, 0};
    case 0x0F: return {ValueForm::kBinaryBlocks, 0};  // GUID
    case 0x10: return {ValueForm::kFixed, 17};  // Decimal
    case 0x12: return {ValueForm::kFixed, 4};   // complex column key
    case 0x13: return {ValueForm::kFixed, 8};   // BigInt
    default: return {};
  }
}

constexpr std::uint8_t kTextEnd = 0x00;
constexpr std::size_t kBinaryBlock = 9;
constexpr std::uint8_t kBinaryMore = 9;

// Jet 3 text: code bytes (0x10 and above), then 00, or else the extra
// codes as a stream of half-bytes that starts and ends with a 0 half-byte
// (high half first): the first byte below 0x10 opens it, the first 0
// half-byte after that closes it. A descending value is all inverted.
std::size_t Jet3TextValueLength(Bytes rest, bool ascending) {
  // Inverts bytes of a descending value so the scan below tests ascending values only: a
  // descending 0xEF reads as 0x10.
  const auto at = [&](std::size_t i) {
    return ascending ? rest[i] : static_cast<std::uint8_t>(~rest[i]);
  };
  std::size_t i = 0;
  while (i < rest.size() && at(i) >= 0x10) ++i;
  if (i == rest.size()) return 0;
  if (at(i) == kTextEnd) return i + 1;
  // Example, ascending rest 41 42 05 30: i stops at 2 on 0x05, which is not 00, so the half-byte
  // stream opens; 0x30 has a zero low half, giving length 4.
  for (++i; i < rest.size(); ++i) {
    if ((at(i) >> 4) == 0 || (at(i) & 0x0F) == 0) return i + 1;
  }
  return 0;
}

// Bytes of a text value after its flag, up to and including its end; 0
// when the key ends first.
std::size_t TextValueLength(Bytes rest, bool ascending, const FormatLayout& layout) {
  if (layout.version == JetVersion::kJet3) return Jet3TextValueLength(rest, ascending);
  // Jet 4 text ends at the first 00, or the first FF when descending.
  const std::uint8_t end = ascending ? kTextEnd : static_cast<std::uint8_t>(~kTextEnd);
  const auto at = std::find(rest.begin(), rest.end(), end);
  if (at == rest.end()) return 0;
  std::size_t length = static_cast<std::size_t>(at - rest.begin()) + 1;
  // A descending text ends with one more 00, not inverted.
  if (!ascending) {
    // Example, a descending zero-length text after its flag is FE FF 00: FF is found at index 1,
    // giving length 2, and the trailing 00 makes it 3.
    if (length >= rest.size() || rest[length] != kTextEnd) return 0;
    ++length;
  }
  return length;
}

std::size_t BinaryValueLength(Bytes rest) {
  std::size_t length = 0;
  // A block whose last byte is 9 is followed by another block; 18 bytes whose blocks end in 9 and
  // then 3 give length 18. Running out before a block that ends in some other byte returns 0.
  while (length + kBinaryBlock <= rest.size()) {
    length += kBinaryBlock;
    if (rest[length - 1] != kBinaryMore) return length;
  }
  return 0;
}

void Invert(std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
}

}  // namespace

Result<std::vector<KeySegment>> SplitKey(Bytes key, std::span<const KeyColumn> columns,
                                         const FormatLayout& layout) {
  std::vector<KeySegment> out(columns.size());
  AZL_RETURN_IF_ERROR(SplitKeyInto(key, columns, layout, out));
  return out;
}

Status SplitKeyInto(Bytes key, std::span<const KeyColumn> columns, const FormatLayout& layout,
                    std::span<KeySegment> out) {
  // REQUIRES: one output segment per column.
  assert(out.size() == columns.size());
  std::size_t at = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const KeyColumn& c = columns[k];
    const KeyForm form = FormOf(c.type);
    if (form.form == ValueForm::kUnknown) {
      return Status::Error(Code::kNotSupported,
                           "an index on a column of type " + std::to_string(c.type));
    }
    if (at >= key.size()) return Corrupt(-1, static_cast<std::int64_t>(at), "index key (too short)");
    const std::uint8_t flag = key[at];
    KeySegment& s = out[k];
    // Resets the segment so nothing from an earlier use of `out` survives.
    s = KeySegment{};
    s.offset = at;
    if (flag == NullSegment(c.ascending)) {
      s.null = true;
      s.length = 1;
    } else if (flag == (c.ascending ? kKeyValueAscending : kKeyValueDescending)) {
      const Bytes rest = key.subspan(at + 1);
      std::size_t value = 0;
      switch (form.form) {
        // A value length of 0 means cut short for every form; a fixed value needs all form.size
        // bytes.
        case ValueForm::kFixed: value = form.size <= rest.size() ? form.size : 0; break;
        case ValueForm::kText: value = TextValueLength(rest, c.ascending, layout); break;
        case ValueForm::kBinaryBlocks: value = BinaryValueLength(rest); break;
        case ValueForm::kUnknown: break;
      }
      if (value == 0) return Corrupt(-1, static_cast<std::int64_t>(at), "index key (value cut short)");
      s.length = 1 + value;
    } else {
      return Corrupt(-1, static_cast<std::int64_t>(at), "index key (flag byte)");
    }
    at += s.length;
  }
  if (at != key.size()) return Corrupt(-1, static_cast<std::int64_t>(at), "index key (bytes left over)");
  return Status::Ok();
}

std::optional<std::vector<std::uint8_t>> ZeroLengthTextSegment(const FormatLayout& layout,
                                                               bool ascending) {
  // Jet 3 gets no zero-length segment.
  if (layout.version == JetVersion::kJet3) return std::nullopt;
  if (ascending) return std::vector<std::uint8_t>{kKeyValueAscending, 0x01, 0x00};
  return std::vector<std::uint8_t>{kKeyValueDescending, 0xFE, 0xFF, 0x00};
}

std::optional<std::vector<std::uint8_t>> FixedValueSegment(std::uint8_t type, bool ascending,
                                                           Bytes stored) {
  const KeyForm form = FormOf(type);
  const bool integer = type >= 0x02 && type <= 0x05;
  const bool floating = type >= 0x06 && type <= 0x08;
  // Only Byte, Integer, Long and Currency (integers) and Single, Double and Date/Time (floating)
  // are built. Any other type, or a stored size that differs from the form's size, gives nullopt.
  if ((!integer && !floating) || stored.size() != form.size) return std::nullopt;
  // Reversing the bytes to big-endian lets a bytewise comparison follow numeric order.
  std::vector<std::uint8_t> value(stored.rbegin(), stored.rend());  // big-endian
  if (type == 0x02) {  // a Byte has no sign
    if (!ascending) Invert(value);
  } else if (integer) {
    // Flipping the sign bit puts negatives below positives. Integer -1, stored as FF FF, becomes
    // 7F FF; +1, stored as 01 00, becomes 80 01.
    value[0] ^= 0x80;
    if (!ascending) Invert(value);
  } else {
    // A positive float only gets its sign bit flipped. An ascending negative float is fully
    // inverted, so a larger magnitude sorts lower. A descending negative float keeps its stored
    // bits.
    const bool negative = (value[0] & 0x80) != 0;
    if (!negative) value[0] ^= 0x80;
    if (negative == ascending) Invert(value);
  }
  value.insert(value.begin(), ascending ? kKeyValueAscending : kKeyValueDescending);
  return value;
}

std::vector<std::uint8_t> BooleanSegment(bool value, bool ascending) {
  // Ascending, Yes is 00 and No is FF, so Yes sorts first; descending inverts that byte.
  const std::uint8_t yes_first = value ? 0x00 : 0xFF;
  return {ascending ? kKeyValueAscending : kKeyValueDescending,
          ascending ? yes_first : static_cast<std::uint8_t>(~yes_first)};
}

}  // namespace azl::jet
