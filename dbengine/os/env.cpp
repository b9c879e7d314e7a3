// The operating system's environment: every call goes to DiskFile and the
// platform functions of file.h and range_lock.h, which hold what differs
// between POSIX and Win32.
#include "dbengine/os/env.h"

#include <filesystem>
#include <system_error>

namespace azl::jet {
namespace {

namespace fs = std::filesystem;

// Forwards each Env call to the platform functions; it holds no state, so the one shared instance
// serves every caller.
class SystemEnv final : public Env {
 public:
  bool IsFolder(const std::string& folder) override {
    std::error_code ec;
    // An empty folder is checked as ".", the working folder; any error reads as not a folder.
    return fs::is_directory(PathFromUtf8(folder.empty() ? std::string(".") : folder), ec);
  }

  Result<PathKind> KindOf(const std::string& path) override {
    std::error_code ec;
    const fs::file_status st = fs::status(PathFromUtf8(path), ec);
    // A missing path is no error: fs::status reports it through ec, and its returned status then
    // says nothing exists, which gives kMissing below.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      if (ec == std::errc::permission_denied) {
        return Status::Error(Code::kNoPermission, "no permission");
      }
      return Status::Error(Code::kIoError, ec.message());
    }
    if (!fs::exists(st)) return PathKind::kMissing;
    return fs::is_directory(st) ? PathKind::kFolder : PathKind::kOther;
  }

  std::string RealPath(const std::string& path) override { return jet::RealPath(path); }

  bool FolderIsWritable(const std::string& folder) override {
    return jet::FolderIsWritable(folder);
  }

  std::string ComputerName() override { return ThisComputerName(); }

  Result<std::unique_ptr<File>> OpenFile(const std::string& path, OpenMode mode) override {
    auto file = DiskFile::Open(path, mode);
    // The DiskFile is returned as a File, and its error status is passed on unchanged.
    if (!file.ok()) return file.status();
    return std::unique_ptr<File>(std::move(*file));
  }

  Result<std::unique_ptr<LockFileHandle>> OpenLockFile(const std::string& path,
                                                       LockFileAccess access) override {
    return OpenLockFileHandle(path, access);
  }
};

}  // namespace

Env& Env::Default() {
  // Made once on first call and never deleted, so it stays usable through static destruction at
  // exit.
  static SystemEnv* env = new SystemEnv();  // never destroyed: used until exit
  return *env;
}

}  // namespace azl::jet
