// The console on Windows: the wide API throughout, converted to and from
// UTF-8 at this file's edge.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "cli/console.h"

namespace azl::cli {
namespace {

std::string Utf8(const wchar_t* text, std::size_t n) {
  if (n == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  }
  return out;
}

// The console mode to put back if Ctrl+C or Ctrl+Break ends us while echo
// is off; otherwise the user's console would be left without echo.
HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;
volatile LONG g_echo_off = 0;

BOOL WINAPI RestoreConsole(DWORD) {
  if (InterlockedExchange(&g_echo_off, 0) != 0) SetConsoleMode(g_input, g_saved_mode);
  return FALSE;  // the default handler ends the process as usual
}

void WritePrompt(HANDLE out, bool console, const std::string& text) {
  DWORD done = 0;
  if (console) {
    const std::wstring wide = Wide(text);
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
  } else {
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> out;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return out;
  for (int i = 1; i < n; ++i) out.push_back(Utf8(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return out;
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Wide(name);
  const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) {
    // 0 is also the answer for a variable set to "", which counts as set.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  return Utf8(value.data(), got);
}

bool SetEnvironment(const char* name, const std::optional<std::string>& value) {
  const std::wstring wide_value = value ? Wide(*value) : std::wstring();
  return SetEnvironmentVariableW(Wide(name).c_str(), value ? wide_value.c_str() : nullptr) != 0;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) SecureZeroMemory(secret.data(), secret.size());
  secret.clear();
}

void PrepareStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

// WriteFile, not the C runtime's stream: the bytes go as they are, in one
// call, whether stderr is a console (whose code page is UTF-8 by now), a
// pipe or a file.
void WriteToStandardError(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
        done == 0) {
      return;
    }
    bytes.remove_prefix(done);
  }
}

// Windows has no file-size limit signal; a write past a quota fails.
void KeepRunningPastFileSizeLimit() {}

// A write to a closed pipe fails with an error there; no signal ends us.
void KeepRunningPastClosedPipe() {}

bool StdinIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE tty = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  const bool prompt_on_console = tty != INVALID_HANDLE_VALUE;
  HANDLE prompt_out = prompt_on_console ? tty : GetStdHandle(STD_ERROR_HANDLE);

  // Echo goes off before the prompt shows, so nothing typed once it does is
  // echoed; SetConsoleMode keeps what was typed ahead.
  const bool console = GetConsoleMode(in, &g_saved_mode) != 0;
  if (console) {
    g_input = in;
    SetConsoleCtrlHandler(RestoreConsole, TRUE);
    InterlockedExchange(&g_echo_off, 1);
    SetConsoleMode(in, (g_saved_mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT |
                           ENABLE_PROCESSED_INPUT);
  }
  WritePrompt(prompt_out, prompt_on_console && GetConsoleMode(prompt_out, &mode), prompt);

  std::optional<std::string> line = std::string();
  bool ended = false;
  if (console) {
    std::wstring wide;
    for (;;) {
      wchar_t c;
      DWORD n = 0;
      if (!ReadConsoleW(in, &c, 1, &n, nullptr) || n == 0) {
        ended = true;
        break;
      }
      if (c == L'\n') break;
      if (c != L'\r') wide.push_back(c);
    }
    *line = Utf8(wide.data(), wide.size());
  } else {
    for (;;) {
      char c;
      DWORD n = 0;
      if (!ReadFile(in, &c, 1, &n, nullptr) || n == 0) {
        ended = true;
        break;
      }
      if (c == '\n') break;
      if (c != '\r') line->push_back(c);
    }
  }
  if (ended && line->empty()) line.reset();

  if (console) {
    if (InterlockedExchange(&g_echo_off, 0) != 0) SetConsoleMode(in, g_saved_mode);
    SetConsoleCtrlHandler(RestoreConsole, FALSE);
  }
  // The Enter the user typed was not echoed either.
  WritePrompt(prompt_out, prompt_on_console && GetConsoleMode(prompt_out, &mode), "\n");
  if (tty != INVALID_HANDLE_VALUE) CloseHandle(tty);
  return line;
}

namespace {

volatile LONG g_deferred_interrupt = 0;

BOOL WINAPI RecordInterrupt(DWORD event) {
  // The numbers of the POSIX signals these stand for: SIGINT, SIGHUP.
  const LONG number = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                              event == CTRL_SHUTDOWN_EVENT
                          ? 1
                          : 2;
  InterlockedCompareExchange(&g_deferred_interrupt, number, 0);
  return TRUE;
}

}  // namespace

void DeferInterrupts() { SetConsoleCtrlHandler(RecordInterrupt, TRUE); }

int DeferredInterrupt() { return static_cast<int>(g_deferred_interrupt); }

}  // namespace azl::cli
