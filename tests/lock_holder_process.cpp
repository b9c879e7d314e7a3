#include "tests/lock_holder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace azl::testing {

LockHolderProcess::LockHolderProcess(const std::string& lock_path, const std::string& computer,
                                     const std::string& user) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = AZL_LOCK_HOLDER;
  std::vector<char*> argv = {program.data(), const_cast<char*>(lock_path.c_str()),
                             const_cast<char*>(computer.c_str()),
                             const_cast<char*>(user.c_str()), nullptr};
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    throw std::runtime_error("cannot start " + program);
  }
  to_child_ = in[1];
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line_.push_back(c);
  ::close(out[0]);
  if (line_.rfind("holding ", 0) == 0) user_ = std::atoi(line_.c_str() + 8);
}

LockHolderProcess::~LockHolderProcess() { Release(); }

int LockHolderProcess::Release() {
  if (pid_ < 0) return -1;
  ::close(to_child_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace azl::testing
