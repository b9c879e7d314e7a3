// The two rules about names that every layer shares: when two names are the
// same name, and which tables are the engine's own.
#ifndef AZLEDIT_DBENGINE_FORMAT_NAMES_H_
#define AZLEDIT_DBENGINE_FORMAT_NAMES_H_

#include <string_view>

namespace azl {

// Whether two names (UTF-8) are the same name to Access: equal after simple
// Unicode case folding, so "Größe" and "GRÖßE" are one name. Table lookup,
// field lookup and the property blob's property names all use this.
bool NamesEqual(std::string_view a, std::string_view b);

// Whether a table is one of the engine's system tables, which lists of
// tables leave out: its name begins with exactly the four characters "MSys".
// The test is case-sensitive and needs all four, so "msysLower", "MSy" and
// "MSYS1" are user tables.
bool IsSystemTableName(std::string_view name);

}  // namespace azl

#endif  // AZLEDIT_DBENGINE_FORMAT_NAMES_H_
