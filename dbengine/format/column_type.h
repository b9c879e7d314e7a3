// Column data types: the one table from the code a column descriptor
// stores to the bytes a value of that type takes in a row's fixed area and
// the type the engine reports (Field.Type).
#ifndef AZLEDIT_DBENGINE_FORMAT_COLUMN_TYPE_H_
#define AZLEDIT_DBENGINE_FORMAT_COLUMN_TYPE_H_

#include <cstddef>
#include <cstdint>

#include "dbengine/base/field_type.h"

namespace azl::jet {

// Stored codes the engine tests for by name.
inline constexpr std::uint8_t kColText = 0x0A;
inline constexpr std::uint8_t kColMemo = 0x0C;

struct ColumnType {
  // A fixed size of kSizeFromDescriptor: the descriptor's length says it
  // (text, binary; and the variable types, which have no fixed size).
  static constexpr std::uint8_t kSizeFromDescriptor = 0xFF;

  std::uint8_t code;
  std::uint8_t fixed_size;
  FieldType field_type;
};

inline constexpr ColumnType kColumnTypes[] = {
    {0x01, 0, kTypeBoolean},  // the null-mask bit is the value
    {0x02, 1, kTypeByte},
    {0x03, 2, kTypeInteger},
    {0x04, 4, kTypeLong},
    {0x05, 8, kTypeCurrency},
    {0x06, 4, kTypeSingle},
    {0x07, 8, kTypeDouble},
    {0x08, 8, kTypeDate},
    {0x09, ColumnType::kSizeFromDescriptor, kTypeBinary},
    {kColText, ColumnType::kSizeFromDescriptor, kTypeText},
    {0x0B, ColumnType::kSizeFromDescriptor, kTypeLongBinary},  // a long value
    {kColMemo, ColumnType::kSizeFromDescriptor, kTypeMemo},    // a long value
    {0x0F, 16, kTypeGuid},
    {0x10, 17, kTypeDecimal},
    {0x12, 4, kTypeAttachment},  // ACE complex columns: a key into a hidden table
    {0x13, 8, kTypeBigInt},
};

// The table's entry for a stored code, or nullptr for a code it lacks.
constexpr const ColumnType* FindColumnType(std::uint8_t code) {
  for (const ColumnType& t : kColumnTypes) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

// The public type for a stored code. Codes without one stay distinct from
// every known type (and so are never taken for text or memo).
constexpr FieldType FieldTypeOf(std::uint8_t code) {
  const ColumnType* t = FindColumnType(code);
  return t != nullptr ? t->field_type : static_cast<FieldType>(0x100 | code);
}

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_COLUMN_TYPE_H_
