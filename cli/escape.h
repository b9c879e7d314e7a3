// Names from a database file, made safe to print.
//
// A name can hold any character, tab, line feed and terminal escape (ESC,
// CSI) included: printed raw, it would break a tab-separated line in two or
// drive the user's terminal. azl prints them escaped instead:
//   \t \n \r for those three, \xHH for the other C0 controls and DEL,
//   \u0080 .. \u009f for the C1 controls, and, in tab-separated output
//   only, \\ for a backslash, so that the escaping can be undone exactly.
// Everything else passes through as it is (--json has its own, exact
// escaping; see json.h).
#ifndef AZLEDIT_CLI_ESCAPE_H_
#define AZLEDIT_CLI_ESCAPE_H_

#include <string>
#include <string_view>

namespace azl::cli {

// A name as a field of tab-separated output.
std::string EscapedField(std::string_view text);
// The same, appended to `out`.
void AppendEscapedField(std::string& out, std::string_view text);

// Text for a message on stderr: control characters escaped, backslashes
// left alone (Windows paths keep theirs).
std::string EscapedMessage(std::string_view text);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_ESCAPE_H_
