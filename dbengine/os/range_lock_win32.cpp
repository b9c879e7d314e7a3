// The Win32 part of the lock file: LockFileEx locks (through DiskFile), and
// removing a file only once it is closed, since our handles never share
// deletion (a file in use cannot be deleted under us).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>

#include "dbengine/os/range_lock.h"

namespace azl::jet {

bool CanRemoveOpenFile() { return false; }

Status RemovePathIfSameFile(const std::string& path, const DiskFile::Identity& file) {
  const std::wstring wide = PathFromUtf8(path).wstring();
  // Opened only to learn which file the name leads to now, sharing
  // everything, the name itself and not where a link would lead.
  HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return Status::Ok();  // gone, or not ours to tell
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      GetFileInformationByHandle(h, &info) && info.dwVolumeSerialNumber == file.device &&
      ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == file.inode;
  CloseHandle(h);
  // Another user who has the file open keeps it: deleting then fails, and
  // that is as it should be.
  if (same) DeleteFileW(wide.c_str());
  return Status::Ok();
}

std::string ThisComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return PathToUtf8(std::filesystem::path(std::wstring(name, size)));
}

}  // namespace azl::jet
