// Field type codes, as Access reports them (Field.Type): the public
// engine's vocabulary and the format's (format/column_type.h maps stored
// column codes to them), so both include this rather than one the other.
#ifndef AZLEDIT_DBENGINE_BASE_FIELD_TYPE_H_
#define AZLEDIT_DBENGINE_BASE_FIELD_TYPE_H_

#include <cstdint>

namespace azl {

using FieldType = std::int16_t;
inline constexpr FieldType kTypeBoolean = 1;
inline constexpr FieldType kTypeByte = 2;
inline constexpr FieldType kTypeInteger = 3;
inline constexpr FieldType kTypeLong = 4;
inline constexpr FieldType kTypeCurrency = 5;
inline constexpr FieldType kTypeSingle = 6;
inline constexpr FieldType kTypeDouble = 7;
inline constexpr FieldType kTypeDate = 8;
inline constexpr FieldType kTypeBinary = 9;
inline constexpr FieldType kTypeText = 10;
inline constexpr FieldType kTypeLongBinary = 11;
inline constexpr FieldType kTypeMemo = 12;
inline constexpr FieldType kTypeGuid = 15;
inline constexpr FieldType kTypeBigInt = 16;
inline constexpr FieldType kTypeDecimal = 20;
inline constexpr FieldType kTypeAttachment = 101;  // ACE complex columns

}  // namespace azl

#endif  // AZLEDIT_DBENGINE_BASE_FIELD_TYPE_H_
