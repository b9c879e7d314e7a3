// lock_holder: plays another user of a database, the way the engine's own
// users join and leave one, so tests can check that azledit stays out.
//
//   lock_holder LOCKFILE COMPUTER USER
//
// Opens LOCKFILE (creating it if missing), takes the first free user lock
// (one byte at 0x10000000 + n, n = 1..255, trying them in order), writes
// COMPUTER and USER into entry n at (n - 1) * 64, and prints "holding n".
// It holds on until its standard input ends, then leaves: it removes the
// lock file if no other user holds a lock on it, and exits 0. With no free
// user lock it prints "no free user" and exits 3; on other errors it
// prints the reason on stderr and exits 1.
//
// Its locks are plain process-owned fcntl locks, the kind a Samba server
// takes on behalf of a Windows client.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr off_t kUserLockBase = 0x10000000;
constexpr int kUsers = 255;

bool Lock(int fd, short type, int cmd, off_t start, off_t len, struct flock* out = nullptr) {
  struct flock lk;
  std::memset(&lk, 0, sizeof lk);
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = start;
  lk.l_len = len;
  int rc;
  do {
    rc = ::fcntl(fd, cmd, &lk);
  } while (rc != 0 && errno == EINTR);
  if (out) *out = lk;
  return rc == 0;
}

int Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "lock_holder: %s '%s': %s\n", what, path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lock_holder LOCKFILE COMPUTER USER\n");
    return 2;
  }
  const std::string path = argv[1];
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail("cannot open", path);

  int user = 0;
  for (int n = 1; n <= kUsers && user == 0; ++n) {
    if (Lock(fd, F_WRLCK, F_SETLK, kUserLockBase + n, 1)) {
      user = n;
    } else if (errno != EAGAIN && errno != EACCES) {
      return Fail("cannot lock", path);
    }
  }
  if (user == 0) {
    std::printf("no free user\n");
    return 3;
  }

  char entry[64] = {};
  std::strncpy(entry, argv[2], 31);
  std::strncpy(entry + 32, argv[3], 31);
  if (::pwrite(fd, entry, sizeof entry, static_cast<off_t>(user - 1) * 64) != sizeof entry) {
    return Fail("cannot write", path);
  }
  std::printf("holding %d\n", user);
  std::fflush(stdout);

  char buf[64];
  while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }

  // The last user to leave removes the file. Our own lock does not show in
  // F_GETLK (it never conflicts with ourselves), so any lock seen is another's.
  struct flock seen;
  if (Lock(fd, F_WRLCK, F_GETLK, kUserLockBase + 1, kUsers, &seen) && seen.l_type == F_UNLCK) {
    ::unlink(path.c_str());
  }
  ::close(fd);
  return 0;
}
