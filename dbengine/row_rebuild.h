// Rebuilding a row with one variable-length column changed.
//
// Used for the catalog row of a table whose property blob moves out of the
// row or appears for the first time: the LvProp column then becomes (or
// stops being) a 12-byte long-value header, and every later variable value,
// every variable offset and the end-of-data offset move with it.
//
// The rebuilt row keeps the column count, the fixed area, every other
// variable value and the null mask byte for byte; only the changed column's
// bytes and null-mask bit differ. When it is shorter than the slot it goes
// back into, zero padding after the variable data fills it up (the
// end-of-data offset still marks the real end), as rows rewritten in place
// are padded.
#ifndef AZLEDIT_DBENGINE_ROW_REBUILD_H_
#define AZLEDIT_DBENGINE_ROW_REBUILD_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "dbengine/byte_reader.h"
#include "dbengine/format_layout.h"
#include "dbengine/status.h"
#include "dbengine/table_def.h"

namespace azl::jet {

// `value` nothing makes the column NULL. Fails with kNotSupported where the
// row would need a shape we do not write: a column past the row's column
// count or variable count, or a Jet 3 row of 256 bytes or more (which needs
// a jump table).
Result<std::vector<std::uint8_t>> RebuildRow(Bytes row, const FormatLayout& layout,
                                             const ColumnDef& column,
                                             std::optional<Bytes> value,
                                             std::size_t min_length);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_ROW_REBUILD_H_
