// The lock_holder program (tests/lock_holder.cpp) run as another process:
// another user of a database, holding its place in the lock file until
// released.
#ifndef AZLEDIT_TESTS_LOCK_HOLDER_PROCESS_H_
#define AZLEDIT_TESTS_LOCK_HOLDER_PROCESS_H_

#include <string>
#include <sys/types.h>

namespace azl::testing {

class LockHolderProcess {
 public:
  // Starts lock_holder and waits for its first line: "holding N" (see
  // user()), or "no free user" when every user lock was taken.
  LockHolderProcess(const std::string& lock_path, const std::string& computer,
                    const std::string& user);
  // Releases if still holding.
  ~LockHolderProcess();
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  // The user number it holds, or 0 when it found none free.
  int user() const { return user_; }
  const std::string& first_line() const { return line_; }

  // Lets go (the holder leaves as the engine's users do) and waits for it.
  // Returns its exit status.
  int Release();

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int user_ = 0;
  std::string line_;
};

}  // namespace azl::testing

#endif  // AZLEDIT_TESTS_LOCK_HOLDER_PROCESS_H_
