// What azl asks of the operating system beyond the engine's files: its
// arguments and environment in UTF-8, wiping secrets, standard streams that carry UTF-8
// bytes unchanged, and a password read from the terminal with echo off.
// console_posix.cpp and console_win32.cpp implement it; nothing else in
// cli/ includes a platform header.
#ifndef AZLEDIT_CLI_CONSOLE_H_
#define AZLEDIT_CLI_CONSOLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace azl::cli {

// The command line after the program name, each argument in UTF-8. (On
// Windows argv is in the ANSI code page, so the wide command line is used.)
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The variable's value in UTF-8, or nothing if it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// Sets name to value in this process's environment, or removes it when
// value is nothing. Returns whether that worked.
bool SetEnvironment(const char* name, const std::optional<std::string>& value);

// Overwrites secret's characters and empties it, so a password does not
// linger in freed memory; unlike a plain memset the optimiser keeps it.
void WipeSecret(std::string& secret);

// Makes stdout and stderr pass bytes through as written: on Windows no
// "\r" is added before "\n", and a console shows them as UTF-8.
void PrepareStandardStreams();

// Writes bytes to stderr unbuffered, in one write unless the system takes
// only part of them (then the rest follows at once). Errors are ignored, as
// they are for any message that cannot be shown.
void WriteToStandardError(std::string_view bytes);

// Lets a write past the file-size limit (ulimit -f) fail with an error that
// azl reports, cutting the file back, instead of ending azl on the spot
// (POSIX: SIGXFSZ is ignored; Windows has no such signal).
void KeepRunningPastFileSizeLimit();

// Lets a write to a pipe whose reader has gone fail with an error that azl
// reports (saying how many changes it made) instead of ending azl on the
// spot, before its final sync (POSIX: SIGPIPE is ignored; Windows has no
// such signal). Asked for by the commands that change the file only: a
// listing whose reader stops early just ends, as listings do.
void KeepRunningPastClosedPipe();

// Holds off the signals that ask azl to stop (SIGINT, SIGTERM, SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and closing the console) while a command
// changes the file: they are recorded, not acted on, so the write under way
// finishes or stops where it may, the changes made are printed and the lock
// file is released as on a normal close. The command then ends with
// 128 + the signal's number (DeferredInterrupt).
void DeferInterrupts();
// The number of the first such signal since DeferInterrupts (SIGINT 2,
// SIGHUP 1, SIGTERM 15), or 0.
int DeferredInterrupt();

// Whether stdin is an interactive terminal (a console on Windows).
bool StdinIsTerminal();

// Reads one line from stdin with echo off, after writing prompt to the
// controlling terminal (stderr if there is none). Echo goes off before the
// prompt appears, so nothing typed once it shows is echoed, and what was
// typed ahead is kept and read, not thrown away. The terminal's settings
// are restored afterwards, also when the user interrupts. Returns nothing
// at end of input or on a read error.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_CONSOLE_H_
