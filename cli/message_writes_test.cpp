// The built azl's messages on stderr, write by write (POSIX): each error,
// warning and note goes out whole in one write, so that runs sharing a log
// never cut one another's lines.
//
// stderr is one end of a sequenced-packet socket, which keeps every write a
// record of its own: the records read are the writes made, one for one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/lock_holder_process.h"
#include "tests/test_support.h"

extern char** environ;

namespace azl::cli {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::LockHolderProcess;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::WriteFileBytes;

// Starts the built azl with stdin and stdout on /dev/null and stderr on
// err_fd; returns its process id, or -1.
pid_t StartAzl(const std::vector<std::string>& args, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  std::string program = AZL_BINARY;
  std::vector<char*> argv = {program.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The writes azl made on stderr, each one whole.
std::vector<std::string> StderrWrites(const std::vector<std::string>& args) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    ADD_FAILURE() << "no socket pair";
    return {};
  }
  const pid_t pid = StartAzl(args, fds[1]);
  ::close(fds[1]);
  std::vector<std::string> writes;
  if (pid > 0) {
    std::string record(1 << 16, '\0');
    for (;;) {
      const ssize_t n = ::recv(fds[0], record.data(), record.size(), MSG_TRUNC);
      if (n <= 0) break;
      EXPECT_LE(static_cast<std::size_t>(n), record.size()) << "a write longer than the test reads";
      writes.emplace_back(record.data(), static_cast<std::size_t>(n));
    }
    ::waitpid(pid, nullptr, 0);
  } else {
    ADD_FAILURE() << "cannot start " << AZL_BINARY;
  }
  ::close(fds[0]);
  return writes;
}

TEST(MessageWritesTest, EachMessageGoesOutInOneWrite) {
  const ScratchCopy held(DataFile("generated/no-props-jet4.mdb"));
  const fs::path lock = fs::path(held.path()).replace_extension(".ldb");
  LockHolderProcess holder(lock.string(), "PC-OTHER", "Admin");
  ASSERT_GT(holder.user(), 0) << holder.first_line();
  const std::string empty_values = DataFile("generated/empty-values-jet4.mdb").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<const char*> messages;  // the writes, one each
  };
  const Case kCases[] = {
      {"an error", {"tables", "/nonexistent-dir/x.mdb"},
       {R"(azl: /nonexistent-dir/x\.mdb: .+ \(error \d+\)\n)"}},
      {"warnings", {"set", empty_values, "--dry-run", "--disallow", "--text", "--memo"},
       {"azl: .+: warning: All Empty\tM\t5 rows hold a zero-length string\n",
        "azl: .+: warning: Customers\tFax\t10 rows hold a zero-length string\n"}},
      {"a note", {"fields", held.str()},
       {"azl: .+: note: it is open in another program: .+; what is listed may change "
        "meanwhile\n"}},
      {"a usage error, with the usage it shows", {"set", "x.mdb", "--allow"},
       {"azl: set: give --text, --memo or both\nUsage: azl tables [^]+"
        "Run 'azl --help' for more\\.\n"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> writes = StderrWrites(c.args);
    ASSERT_EQ(writes.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_TRUE(std::regex_match(writes[i], std::regex(c.messages[i]))) << writes[i];
    }
  }
}

// Makes every data page of the user tables in a copy of edge-jet4.mdb
// claim 65,535 rows: `set --disallow --dry-run` then warns, one line per
// table, that it cannot count the table's zero-length strings (68 lines).
void MakeRowsUnreadable(const fs::path& copy) {
  std::string bytes = ReadFileBytes(copy);
  constexpr std::size_t kPage = 4096;
  for (std::size_t page = 3; page < bytes.size() / kPage; ++page) {
    char* p = bytes.data() + page * kPage;
    const std::string owner(p + 4, 4);
    // Not long values, usage maps (owner 0) or the catalog (owner 2).
    const bool table_rows = p[0] == 0x01 && owner != "LVAL" &&
                            owner != std::string("\0\0\0\0", 4) &&
                            owner != std::string("\2\0\0\0", 4);
    if (table_rows) p[12] = p[13] = '\xff';  // the row count
  }
  WriteFileBytes(copy, bytes);
}

// Runs at once, their stderr appended to one log: every line of the log is
// one run's message, whole. The runs wait at a gate (a pipe) until all are
// started, then go together.
TEST(MessageWritesTest, ConcurrentRunsSharingALogKeepTheirLinesWhole) {
  constexpr int kRuns = 8;
  const ScratchCopy damaged(DataFile("generated/edge-jet4.mdb"));
  MakeRowsUnreadable(damaged.path());
  const std::vector<std::string> args = {"set", damaged.str(), "--disallow", "--text", "--dry-run"};
  std::size_t lines_per_run = 0;
  for (const std::string& w : StderrWrites(args)) {
    lines_per_run += static_cast<std::size_t>(std::count(w.begin(), w.end(), '\n'));
  }
  ASSERT_GT(lines_per_run, 10u);

  const fs::path log = fs::path(damaged.path()).replace_extension(".log");
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(log_fd, 0);
  int gate[2];
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  const std::string program = AZL_BINARY;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(log_fd, STDERR_FILENO);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    runs.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // the runs go
  for (pid_t pid : runs) ::waitpid(pid, nullptr, 0);
  ::close(log_fd);

  const std::string text = ReadFileBytes(log);
  const std::regex warning(
      "azl: .+: warning: cannot count the zero-length strings of \\w+: [^\\n]+ \\(error 3343\\)");
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    ASSERT_TRUE(std::regex_match(line, warning)) << "a line cut by another run's: " << line;
    start = end + 1;
  }
  EXPECT_EQ(lines, kRuns * lines_per_run);
}

}  // namespace
}  // namespace azl::cli
