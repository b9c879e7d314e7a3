// The words azl prints for a field's kind and for a truth value.
//
// Only text (type 10) and memo (type 12) fields carry AllowZeroLength in a
// way the user can change; every other type is left out of every listing.
#ifndef AZLEDIT_CLI_FIELD_KIND_H_
#define AZLEDIT_CLI_FIELD_KIND_H_

#include <ostream>
#include <string>
#include <string_view>

#include "cli/escape.h"
#include "dbengine/engine.h"

namespace azl::cli {

inline bool IsTextOrMemo(FieldType type) { return type == kTypeText || type == kTypeMemo; }

// "TEXT" or "MEMO". REQUIRES: IsTextOrMemo(type).
inline std::string_view KindWord(FieldType type) {
  return type == kTypeText ? "TEXT" : "MEMO";
}

// Any non-zero truth value is true, as the engine reads it.
inline std::string_view TruthWord(Truth value) { return value != kFalse ? "True" : "False"; }

// The line set and flip print for a field they change (or would change):
// TABLE<TAB>FIELD<TAB>TEXT|MEMO<TAB>OLD -> NEW, names escaped (escape.h).
// The line is put together first and written at once: a bulk change prints
// thousands of them.
inline void WriteChangeLine(std::ostream& out, std::string_view table, std::string_view field,
                            FieldType type, Truth old_value, Truth new_value) {
  std::string line;
  line.reserve(table.size() + field.size() + 24);
  AppendEscapedField(line, table);
  line += '\t';
  AppendEscapedField(line, field);
  line += '\t';
  line += KindWord(type);
  line += '\t';
  line += TruthWord(old_value);
  line += " -> ";
  line += TruthWord(new_value);
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_FIELD_KIND_H_
