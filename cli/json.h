// JSON string literals for azl's --json output.
//
// Names come from the database file and are UTF-8 by the engine's contract,
// but a damaged or odd file may still hand us any bytes. The output must be
// valid JSON whatever the name holds, so control characters are escaped and
// byte sequences that are not well-formed UTF-8 become U+FFFD.
#ifndef AZLEDIT_CLI_JSON_H_
#define AZLEDIT_CLI_JSON_H_

#include <ostream>
#include <string>
#include <string_view>

namespace azl::cli {

// Appends text as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);

// The same, written to a stream.
void WriteJsonString(std::ostream& out, std::string_view text);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_JSON_H_
