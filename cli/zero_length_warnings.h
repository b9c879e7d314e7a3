// The warning azl set --disallow gives before it turns AllowZeroLength off
// on fields that already hold zero-length strings: the rows keep them (the
// engine does not change data), so the user learns which fields now hold
// values they would no longer accept.
#ifndef AZLEDIT_CLI_ZERO_LENGTH_WARNINGS_H_
#define AZLEDIT_CLI_ZERO_LENGTH_WARNINGS_H_

#include <vector>

#include "cli/commands.h"
#include "dbengine/engine.h"

namespace azl::cli {

// For each field of `settings` that holds zero-length strings, writes
//   azl: FILE: warning: TABLE<TAB>FIELD<TAB>N rows hold a zero-length string
// on err. Counting reads every row of the table once. A table whose rows
// cannot be read gets a warning saying so instead: the change itself does
// not depend on the rows, so it goes ahead.
void WarnOfZeroLengthStrings(const CommandContext& context, TableDef& table,
                             const std::vector<FieldSetting>& settings);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_ZERO_LENGTH_WARNINGS_H_
