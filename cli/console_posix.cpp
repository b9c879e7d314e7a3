// The console on POSIX systems: a terminal driven through termios.
#include "cli/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace azl::cli {
namespace {

// The terminal settings to put back if a signal ends us while echo is off;
// otherwise the user's shell would be left without echo.
struct termios g_saved_termios;
volatile sig_atomic_t g_echo_off = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void RestoreTerminalAndReraise(int signal_number) {
  // A half-typed password is thrown away rather than left for the shell.
  if (g_echo_off) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
  g_echo_off = 0;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

bool SetEnvironment(const char* name, const std::optional<std::string>& value) {
  return (value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name)) == 0;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// POSIX streams never translate bytes.
void PrepareStandardStreams() {}

void WriteToStandardError(std::string_view bytes) {
  WriteAll(STDERR_FILENO, bytes);
}

namespace {

volatile sig_atomic_t g_deferred_interrupt = 0;

extern "C" void RecordInterrupt(int signal_number) {
  if (g_deferred_interrupt == 0) g_deferred_interrupt = signal_number;
}

}  // namespace

void DeferInterrupts() {
  struct sigaction record {};
  record.sa_handler = RecordInterrupt;
  sigemptyset(&record.sa_mask);
  // Calls under way go on (SA_RESTART) rather than fail with EINTR: a write
  // of the file must not stop half done on our account.
  record.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &record, nullptr);
}

int DeferredInterrupt() { return g_deferred_interrupt; }

void KeepRunningPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

void KeepRunningPastClosedPipe() { ::signal(SIGPIPE, SIG_IGN); }

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  const int prompt_fd = tty >= 0 ? tty : STDERR_FILENO;

  // Echo goes off first and the prompt comes after: a user who starts
  // typing the moment the prompt shows is never echoed. TCSANOW, not
  // TCSAFLUSH: a password typed ahead stays in the input and is read.
  struct sigaction previous[std::size(kRestoringSignals)];
  const bool have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  if (have_termios) {
    struct sigaction restoring {};
    restoring.sa_handler = RestoreTerminalAndReraise;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      sigaction(kRestoringSignals[i], &restoring, &previous[i]);
    }
    struct termios quiet = g_saved_termios;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    g_echo_off = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  WriteAll(prompt_fd, prompt);

  std::optional<std::string> line = std::string();
  for (;;) {
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line->empty()) line.reset();
      break;
    }
    if (c == '\n') break;
    line->push_back(c);
  }

  if (have_termios) {
    // Whatever was typed after the password's line is left for the next
    // reader of the terminal.
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_echo_off = 0;
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      sigaction(kRestoringSignals[i], &previous[i], nullptr);
    }
  } else {
    WriteAll(prompt_fd, "\n");
  }
  if (tty >= 0) ::close(tty);
  return line;
}

}  // namespace azl::cli
