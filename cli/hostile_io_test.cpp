// azl and the engine in hostile surroundings (POSIX): a FIFO where the
// database should be, a file-size limit met part-way through a page, a file
// left with a partial last page, symbolic links round the read-only rules,
// a password typed ahead on a terminal, a reader beside a writer, and a
// database renamed over or deleted while open.
//
// Runs that could hang or run away happen in a child process bounded in
// time (a watchdog kills it) and in address space (RLIMIT_AS): a hang is a
// failed test, never a stuck test run. Every crafted input is made here.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;
using azl::testing::WriteFileBytes;
using namespace std::chrono_literals;

// A Jet 4 file whose fields store no AllowZeroLength: setting it grows the
// property blobs, so set appends pages and moves blobs.
constexpr char kGrowing[] = "real/jet4-msproject-azl-absent.mdb";
constexpr std::size_t kPage = 4096;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // it reserves terabytes of address space
#else
constexpr bool kAddressSanitizer = false;
#endif
constexpr rlim_t kAddressSpace = rlim_t{2} << 30;

// What a bounded run gave: whether it ended in time, and azl's result.
struct Bounded {
  bool ended = false;
  AzlResult result;
};

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Runs fn in a child process with bounded address space, killed after
// `limit`. fn runs in the child, so nothing it does (a hang, a signal, a
// change of process limits) reaches the test process.
Bounded RunBounded(const std::function<AzlResult()>& fn, std::chrono::seconds limit = 30s) {
  Bounded bounded;
  int fds[2];
  if (::pipe(fds) != 0) return bounded;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!kAddressSanitizer) {
      const struct rlimit as {kAddressSpace, kAddressSpace};
      ::setrlimit(RLIMIT_AS, &as);
    }
    const AzlResult r = fn();
    WriteAll(fds[1], std::to_string(r.status) + "\n" + std::to_string(r.out.size()) + "\n" +
                         r.out + r.err);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool eof = false;
  while (!eof) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd p {fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      eof = true;
    } else {
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  if (!eof) ::kill(pid, SIGKILL);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (!eof || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return bounded;
  const std::size_t line1 = got.find('\n');
  const std::size_t line2 = got.find('\n', line1 + 1);
  if (line1 == std::string::npos || line2 == std::string::npos) return bounded;
  bounded.ended = true;
  bounded.result.status = std::stoi(got.substr(0, line1));
  const std::size_t out_size = std::stoul(got.substr(line1 + 1, line2 - line1 - 1));
  bounded.result.out = got.substr(line2 + 1, out_size);
  bounded.result.err = got.substr(line2 + 1 + out_size);
  return bounded;
}

AzlResult Azl(const std::vector<std::string>& args) {
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  return RunAzl(*engine, args);
}

// Every command azl has, on one path.
std::vector<std::vector<std::string>> EveryCommand(const std::string& path) {
  return {{"tables", path},
          {"fields", path},
          {"fields", path, "--json"},
          {"set", path, "--allow", "--text", "--dry-run"},
          {"set", path, "--allow", "--text"},
          {"flip", path, "Table1", "A", "--dry-run"},
          {"flip", path, "Table1", "A"}};
}

TEST(HostileSurroundingsTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  ScratchDir dir;
  const fs::path fifo = dir.path() / "x.mdb";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (const std::vector<std::string>& args : EveryCommand(fifo.string())) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const Bounded b = RunBounded([&] { return Azl(args); }, 20s);
    ASSERT_TRUE(b.ended) << "azl waited on the FIFO";
    EXPECT_EQ(b.result.status, 1);
    EXPECT_NE(b.result.err.find("is a FIFO, not a regular file"), std::string::npos)
        << b.result.err;
    EXPECT_TRUE(b.result.err.ends_with("(error 3343)\n")) << b.result.err;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(HostileSurroundingsTest, AFileSizeLimitPartWayThroughAPageLeavesWholePages) {
  ScratchCopy copy(DataFile(kGrowing));
  const std::uint64_t size = fs::file_size(copy.path());
  // The first page appended gets half in before the limit stops it.
  const Bounded b = RunBounded([&] {
    KeepRunningPastFileSizeLimit();
    const struct rlimit fsize {size + kPage / 2, size + kPage / 2};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    return Azl({"set", copy.str(), "--allow", "--text", "--memo"});
  });
  ASSERT_TRUE(b.ended);
  EXPECT_EQ(b.result.status, 1);
  EXPECT_TRUE(b.result.err.ends_with("(error 3043)\n")) << b.result.err;
  EXPECT_EQ(fs::file_size(copy.path()), size);

  // The file reads, and takes the whole change once there is room.
  const AzlResult fields = Azl({"fields", copy.str()});
  ASSERT_EQ(fields.status, 0) << fields.err;
  const AzlResult set = Azl({"set", copy.str(), "--allow", "--text", "--memo"});
  ASSERT_EQ(set.status, 0) << set.err;
  const AzlResult after = Azl({"fields", copy.str()});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out.find("\tFalse\n"), std::string::npos) << after.out;
}

TEST(HostileSurroundingsTest, APartialLastPageIsPassedOverAndStopsWrites) {
  const std::string whole = ReadFileBytes(DataFile(kGrowing));
  const AzlResult expected = Azl({"fields", DataFile(kGrowing).string()});
  ASSERT_EQ(expected.status, 0);
  ScratchDir dir;
  const fs::path path = dir.path() / "x.mdb";
  // What an append cut short by another program leaves: part of a page.
  WriteFileBytes(path, whole + std::string(1234, '\x5A'));
  const AzlResult fields = Azl({"fields", path.string()});
  EXPECT_EQ(fields.status, 0) << fields.err;
  EXPECT_EQ(fields.out, expected.out);
  for (const bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    std::vector<std::string> args{"set", path.string(), "--allow", "--text", "--memo"};
    if (dry) args.push_back("--dry-run");
    const AzlResult set = Azl(args);
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.out, "");
    EXPECT_NE(set.err.find("1234 bytes that are not a whole page"), std::string::npos)
        << set.err;
    EXPECT_TRUE(set.err.ends_with("(error 3219)\n")) << set.err;
  }
  EXPECT_TRUE(ReadFileBytes(path) == whole + std::string(1234, '\x5A'));
}

// Through a link placed where we may write, a file we may not write stays
// unwritten: the rule is decided on the real file and its real folder.
// `as` runs azl (as this user, or as another one).
void ExpectNoWayRoundThroughALink(const fs::path& dir, const fs::path& real,
                                  const std::function<AzlResult(std::vector<std::string>)>& as) {
  const std::string original = ReadFileBytes(real);
  const fs::path link = dir / "link.mdb";
  fs::create_symlink(real, link);
  for (const fs::path& path : {link, real}) {
    SCOPED_TRACE(path.string());
    const AzlResult set = as({"set", path.string(), "--allow", "--text", "--memo"});
    EXPECT_EQ(set.status, 1);
    EXPECT_TRUE(set.err.ends_with("(error 3027)\n")) << set.err;
    const AzlResult fields = as({"fields", path.string()});
    EXPECT_EQ(fields.status, 0) << fields.err;
  }
  EXPECT_TRUE(ReadFileBytes(real) == original);
  EXPECT_FALSE(fs::exists(dir / "link.ldb"));
}

TEST(HostileSurroundingsTest, AFileWithoutWritePermissionIsNotWrittenEvenThroughALink) {
  // Refused even to root, as the read-only attribute is on Windows.
  ScratchDir dir;
  const fs::path real = dir.path() / "real.mdb";
  WriteFileBytes(real, ReadFileBytes(DataFile(kGrowing)));
  fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  ExpectNoWayRoundThroughALink(dir.path(), real, Azl);
}

TEST(HostileSurroundingsTest, AFileInAFolderWeMayNotWriteIsNotWrittenThroughALink) {
  // Root writes into every folder, so as root azl runs as nobody here.
  constexpr uid_t kNobody = 65534;
  const bool as_nobody = ::geteuid() == 0;
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  const fs::path real = locked / "real.mdb";
  WriteFileBytes(real, ReadFileBytes(DataFile(kGrowing)));
  fs::permissions(real, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                            ~fs::perms::others_exec,
                  fs::perm_options::replace);
  fs::permissions(locked,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  if (!as_nobody && ::access(locked.c_str(), W_OK) == 0) {
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
    GTEST_SKIP() << "this process writes into every folder";
  }
  for (fs::path up = dir.path().parent_path(); as_nobody && up != up.root_path();
       up = up.parent_path()) {
    if (::access(up.c_str(), X_OK) != 0 || (fs::status(up).permissions() & fs::perms::others_exec) ==
                                               fs::perms::none) {
      GTEST_SKIP() << "nobody cannot reach " << dir.path();
    }
  }
  ExpectNoWayRoundThroughALink(dir.path(), real, [&](std::vector<std::string> args) {
    const Bounded b = RunBounded([&] {
      if (as_nobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        return AzlResult{-2, "", "cannot become nobody"};
      }
      return Azl(args);
    });
    return b.ended ? b.result : AzlResult{-1, "", "did not end"};
  });
  fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
}

// The prompt's child: stdin is the terminal, the prompt goes to stderr (a
// pipe the test holds) because the child has no controlling terminal.
struct PromptRun {
  pid_t pid = -1;
  int master = -1;
  int prompt_pipe = -1;  // the prompt's read end
  int answer_pipe = -1;  // what the child read, then what it reads next
};

TEST(TerminalPasswordTest, EchoIsOffBeforeThePromptAndTypedAheadInputIsKept) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int prompt[2], answer[2];
  ASSERT_EQ(::pipe(prompt), 0);
  ASSERT_EQ(::pipe(answer), 0);
  // The prompt's pipe is filled up first, so that the child blocks in the
  // middle of writing its prompt: the moment it is visible to the user.
  ::fcntl(prompt[1], F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::string block(4096, 'f');
  for (;;) {
    const ssize_t n = ::write(prompt[1], block.data(), block.size());
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  const ssize_t tail = ::write(prompt[1], "f", 1);  // a pipe may take single bytes still
  if (tail > 0) filled += 1;
  ::fcntl(prompt[1], F_SETFL, 0);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the prompt goes to stderr
    ::dup2(slave, STDIN_FILENO);
    ::dup2(prompt[1], STDERR_FILENO);
    const std::optional<std::string> password = ReadPasswordFromTerminal("Password: ");
    std::string next;  // what the terminal still holds after the password's line
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') next.push_back(c);
    WriteAll(answer[1], (password ? "[" + *password + "]" : "none") + next);
    ::_exit(0);
  }
  ::close(slave);
  ::close(prompt[1]);
  ::close(answer[1]);
  struct Cleanup {
    pid_t pid;
    int fds[3];
    ~Cleanup() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      for (int fd : fds) ::close(fd);
    }
  } cleanup{pid, {master, prompt[0], answer[0]}};

  // Wait (bounded) until the child is stuck in the prompt: no more room.
  // Its echo must be off by now, before any of the prompt can be seen.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  struct termios t {};
  bool echo_off = false;
  while (std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    if ((t.c_lflag & ECHO) == 0) {
      echo_off = true;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(echo_off) << "the prompt was written with echo still on";
  // The user types at once, and types ahead the next line as well.
  WriteAll(master, "s3cret\nnext line\n");
  std::this_thread::sleep_for(50ms);
  // Let the prompt through.
  std::string drained;
  char buf[65536];
  while (drained.size() < filled + 10) {
    struct pollfd p {prompt[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = ::read(prompt[0], buf, sizeof buf);
    if (n <= 0) break;
    drained.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(drained.ends_with("Password: ")) << drained.substr(filled);

  std::string read_back;
  for (;;) {
    struct pollfd p {answer[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = ::read(answer[0], buf, sizeof buf);
    if (n <= 0) break;
    read_back.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(read_back, "[s3cret]next line") << "the typed-ahead input was lost";
  // What the terminal showed: never the password.
  std::string shown;
  for (;;) {
    struct pollfd p {master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
}

// Sets AllowZeroLength of every text and memo field of every table at
// `path` to `allow`, as azl set would, in this process.
void WriteEveryField(const std::string& path, bool allow) {
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  std::unique_ptr<Database> db = engine->OpenDatabase(path, {});
  for (const auto& table : db->TableDefs()) {
    for (const auto& field : table->Fields()) {
      if (field->HasAllowZeroLength()) field->SetAllowZeroLength(allow ? kTrue : kFalse);
    }
  }
  db->Flush();
  db->Close();
}

// A reader that opened the file before a writer moved the property blobs
// (and gave their old space back) meets rows that are no longer there. That
// is a write under way, not damage: error 3197, never 3343.
TEST(ReaderBesideAWriterTest, AStaleViewIsReportedAsAChangeNotAsDamage) {
  ScratchCopy copy(DataFile(kGrowing));
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  std::unique_ptr<Database> reader = engine->OpenDatabase(copy.str(), {.read_only = true});
  std::vector<std::shared_ptr<TableDef>> tables = reader->TableDefs();
  WriteEveryField(copy.str(), true);
  WriteEveryField(copy.str(), false);
  int changed = 0;
  for (const auto& table : tables) {
    try {
      for (const auto& field : table->Fields()) field->AllowZeroLength();
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kChangedMeanwhile) << e.text();
      ++changed;
    }
  }
  EXPECT_GT(changed, 0) << "the reader never met the writer's changes";
}

// An engine whose first open lets a writer change the file right after the
// reader has read the catalog, as a concurrent azl set would.
class WriterAfterFirstOpen final : public DBEngine {
 public:
  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options) override {
    std::unique_ptr<Database> db = engine_->OpenDatabase(path, options);
    if (++opens == 1) {
      WriteEveryField(path, true);
      WriteEveryField(path, false);
    }
    return db;
  }
  int opens = 0;

 private:
  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
};

TEST(ReaderBesideAWriterTest, AzlReadsAgainAndListsTheFileAsItIsNow) {
  ScratchCopy copy(DataFile(kGrowing));
  WriterAfterFirstOpen engine;
  const AzlResult r = RunAzl(engine, {"fields", copy.str()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(engine.opens, 2);
  EXPECT_EQ(r.out, Azl({"fields", copy.str()}).out);
}

// Readers running all the while a writer flips every field back and forth.
TEST(ReaderBesideAWriterTest, ReadersNeverCallTheFileDamaged) {
  ScratchCopy copy(DataFile(kGrowing));
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (int round = 0; round < 40; ++round) {
      Azl({"set", copy.str(), round % 2 == 0 ? "--allow" : "--disallow", "--text", "--memo"});
    }
    writing = false;
  });
  int reads = 0;
  while (writing || reads == 0) {
    const AzlResult r = Azl({"fields", copy.str()});
    EXPECT_EQ(r.err.find("(error 3343)"), std::string::npos) << r.err;
    ++reads;
  }
  writer.join();
}

TEST(ReplacedWhileOpenTest, TheFlushSaysWhereTheChangesWent) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& path)> replace;
    int next_write_error;  // 0: the next write goes to the file now there
  };
  const Case kCases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, ErrorNumber::kFileNotFound},
      {"renamed away", [](const fs::path& p) { fs::rename(p, p.string() + ".old"); },
       ErrorNumber::kFileNotFound},
      {"renamed over",
       [](const fs::path& p) {
         WriteFileBytes(p.string() + ".new", ReadFileBytes(p));
         fs::rename(p.string() + ".new", p);
       },
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchCopy copy(DataFile(kGrowing));
    std::unique_ptr<DBEngine> engine = NewJetEngine();
    std::unique_ptr<Database> db = engine->OpenDatabase(copy.str(), {});
    db->Flush();  // nothing written yet: nothing to report
    std::shared_ptr<Field> target;
    for (const auto& table : db->TableDefs()) {
      for (const auto& field : table->Fields()) {
        if (!target && field->HasAllowZeroLength()) target = field;
      }
    }
    ASSERT_TRUE(target);
    target->SetAllowZeroLength(kTrue);
    c.replace(copy.path());
    try {
      db->Flush();
      ADD_FAILURE() << "the flush passed over the lost changes";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kIoError);
      EXPECT_NE(e.text().find("no longer leads to it"), std::string::npos) << e.text();
    }
    // A write after the replacement is never planned from the file we
    // hold: it goes to the file now at the path, read afresh, or is
    // refused when there is none.
    const std::string now_there =
        fs::exists(copy.path()) ? ReadFileBytes(copy.path()) : std::string();
    try {
      target->SetAllowZeroLength(kFalse);
      EXPECT_EQ(c.next_write_error, 0) << "a write went to a file no longer at the path";
      EXPECT_NE(ReadFileBytes(copy.path()), now_there);
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), c.next_write_error) << e.text();
    }
  }
}

}  // namespace
}  // namespace azl::cli::testing
