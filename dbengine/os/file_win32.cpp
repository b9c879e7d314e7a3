// DiskFile on Windows. Paths arrive as UTF-8 and cross into the API as
// UTF-16; every call is the wide one.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cassert>
#include <optional>

#include "dbengine/os/file.h"

namespace azl::jet {
namespace {

HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The one-writer lock is one byte this far into the file: never data, and
// well away from the ranges other programs lock in a database file.
constexpr std::uint64_t kWriterLockOffset = 0x7FFFFFFF00000000ull;

// Windows' own text for an error code, in UTF-8.
std::string SystemMessage(DWORD err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text != nullptr) {
    std::wstring wide(text, n);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
      wide.pop_back();
    }
    out = PathToUtf8(std::filesystem::path(wide));
  }
  if (text != nullptr) LocalFree(text);
  if (out.empty()) out = "Windows error " + std::to_string(err);
  return out;
}

Status IoError(const std::string& what, const std::string& path, DWORD err) {
  return Status::Error(Code::kIoError, what + " '" + path + "': " + SystemMessage(err));
}

Status PastEnd(std::uint64_t offset, std::size_t n) {
  return Status::Error(Code::kIoError, "read of " + std::to_string(n) + " bytes at offset " +
                                           std::to_string(offset) + " passes the end of the file");
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// UTF-8 to UTF-16, or nothing if path is not valid UTF-8.
std::optional<std::wstring> Wide(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                    static_cast<int>(path.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      out.data(), n);
  return out;
}

Status SetRangeLock(HANDLE h, std::uint64_t offset, std::uint64_t length, DWORD flags,
                    const std::string& path) {
  OVERLAPPED at = At(offset);
  if (!LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                  static_cast<DWORD>(length >> 32), &at)) {
    const DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
      return Status::Error(Code::kInUse, "bytes " + std::to_string(offset) + " to " +
                                             std::to_string(offset + length - 1) +
                                             " are locked by another user");
    }
    return IoError("cannot lock", path, err);
  }
  return Status::Ok();
}

// Size and last-write time; Windows gives no change time, and the file's
// identity cannot change while we hold it (see CheckStillAtPath).
bool IdentityOf(HANDLE h, DiskFile::Identity* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  out->device = info.dwVolumeSerialNumber;
  out->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out->modified_ns = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace

Result<std::unique_ptr<DiskFile>> DiskFile::Open(const std::string& path, OpenMode mode,
                                                 bool follow_links) {
  const std::optional<std::wstring> wide = Wide(path);
  if (!wide || wide->empty()) {
    return Status::Error(Code::kInvalidPath, "'" + path + "' is not a valid file name");
  }
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Error(Code::kCorruption, "'" + path + "' is a folder");
  }
  if (!follow_links && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Status::Error(Code::kCorruption, "'" + path + "' is a symbolic link");
  }
  // The read-only attribute keeps everyone from writing, administrators
  // included, and Windows refuses such an open itself; but Wine run as root
  // lets it through, so the attribute is looked at here too. The caller
  // then opens the file read-only, as it does a file on POSIX without its
  // write bit.
  if (mode != OpenMode::kRead && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY)) {
    return Status::Error(Code::kNoPermission, "'" + path + "' is marked read-only");
  }
  const DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == OpenMode::kReadWriteCreate ? OPEN_ALWAYS : OPEN_EXISTING;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it
  // leads to, so a link put in place after the look above is caught below
  // instead of followed.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = CreateFileW(wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    switch (err) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return Status::Error(Code::kNotFound, "no file '" + path + "'");
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        // A share mode that denies ours: here, or on a server that refuses
        // the open for another client's.
        return Status::Error(Code::kInUse, "it is opened exclusively by another user");
      case ERROR_INVALID_NAME:
      case ERROR_BAD_PATHNAME:
      case ERROR_FILENAME_EXCED_RANGE:
        return Status::Error(Code::kInvalidPath, "'" + path + "' is not a valid file name");
      default:
        return IoError("cannot open", path, err);
    }
  }
  // OPEN_ALWAYS says whether the file was there already.
  const bool created = mode == OpenMode::kReadWriteCreate && GetLastError() != ERROR_ALREADY_EXISTS;
  // CreateFileW never waits on a pipe's other end; what is not a disk file
  // is refused here.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Status::Error(Code::kCorruption, "'" + path + "' is not a regular file");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool have_info = GetFileInformationByHandle(h, &info) != 0;
  if (!follow_links && have_info && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    return Status::Error(Code::kCorruption, "'" + path + "' is a symbolic link");
  }
  Identity opened;
  IdentityOf(h, &opened);
  return std::unique_ptr<DiskFile>(new DiskFile(reinterpret_cast<std::intptr_t>(h), path,
                                                created, opened,
                                                have_info ? info.nNumberOfLinks : 1));
}

DiskFile::~DiskFile() { CloseHandle(H(handle_)); }

Status DiskFile::TryLockExclusive() {
  const Status s = SetRangeLock(H(handle_), kWriterLockOffset, 1, LOCKFILE_EXCLUSIVE_LOCK, path_);
  if (s.code() == Code::kInUse) {
    return Status::Error(Code::kInUse, "another process is writing to it");
  }
  if (s.ok()) writer_lock_held_ = true;
  return s;
}

void DiskFile::UnlockExclusive() {
  if (!writer_lock_held_) return;
  OVERLAPPED at = At(kWriterLockOffset);
  UnlockFileEx(H(handle_), 0, 1, 0, &at);
  writer_lock_held_ = false;
}

bool DiskFile::ChangedByOthers() const {
  Identity now;
  if (!IdentityOf(H(handle_), &now) || now != opened_) return true;
  return WriteUnderWay();
}

bool DiskFile::WriteUnderWay() const {
  if (writer_lock_held_) return false;
  // A writer of ours holds its lock byte for the moment of each write.
  const Status s = SetRangeLock(H(handle_), kWriterLockOffset, 1, 0, path_);
  if (s.code() == Code::kInUse) return true;
  if (s.ok()) {
    OVERLAPPED at = At(kWriterLockOffset);
    UnlockFileEx(H(handle_), 0, 1, 0, &at);
  }
  return false;
}

// Every open here leaves out FILE_SHARE_DELETE, so nobody can rename or
// delete the file while we hold it: the path still leads to it.
Status DiskFile::CheckStillAtPath() const { return Status::Ok(); }

// Our handles leave out FILE_SHARE_DELETE, so the path leads to the file
// for as long as we hold it open.
Result<bool> DiskFile::IsStillAtPath() const { return true; }

Status DiskFile::TryLockRange(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  assert(length > 0 && offset < (std::uint64_t{1} << 63) - length);
  return SetRangeLock(H(handle_), offset, length,
                      kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, path_);
}

Status DiskFile::UnlockRange(std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED at = At(offset);
  if (!UnlockFileEx(H(handle_), 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                    &at)) {
    return IoError("cannot unlock", path_, GetLastError());
  }
  return Status::Ok();
}

Result<bool> DiskFile::IsRangeLocked(std::uint64_t offset, std::uint64_t length) const {
  // Windows has no query: a lock that can be taken was not held.
  const Status s = SetRangeLock(H(handle_), offset, length, LOCKFILE_EXCLUSIVE_LOCK, path_);
  if (s.code() == Code::kInUse) return true;
  if (!s.ok()) return s;
  OVERLAPPED at = At(offset);
  if (!UnlockFileEx(H(handle_), 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                    &at)) {
    return IoError("cannot unlock", path_, GetLastError());
  }
  return false;
}

std::uint64_t DiskFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

Status DiskFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(H(handle_), out.data() + done, want, &got, &at)) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) return PastEnd(offset, out.size());
      return IoError("cannot read", path_, err);
    }
    // The file ended early, perhaps shortened after we looked at its size.
    if (got == 0) return PastEnd(offset, out.size());
    done += got;
  }
  return Status::Ok();
}

Status DiskFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    if (!WriteFile(H(handle_), data.data() + done, want, &put, &at)) {
      return IoError("cannot write", path_, GetLastError());
    }
    if (put == 0) return IoError("cannot write", path_, ERROR_WRITE_FAULT);
    done += put;
  }
  return Status::Ok();
}

Status DiskFile::Sync() {
  if (!FlushFileBuffers(H(handle_))) return IoError("cannot flush", path_, GetLastError());
  return Status::Ok();
}

bool DiskFile::IsHole(std::uint64_t, std::uint64_t) const { return false; }

Status DiskFile::Truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(H(handle_), FileEndOfFileInfo, &end, sizeof end)) {
    return IoError("cannot resize", path_, GetLastError());
  }
  return Status::Ok();
}

bool FolderIsWritable(const std::string& folder) {
  // Asks for the right to add a file to the folder, which the folder's
  // access list and a read-only volume both refuse; the read-only attribute
  // of a folder means nothing for that on Windows.
  const std::optional<std::wstring> wide = Wide(folder.empty() ? std::string(".") : folder);
  if (!wide) return false;
  HANDLE h = CreateFileW(wide->c_str(), FILE_ADD_FILE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string RealPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(PathFromUtf8(path), ec);
  return ec ? path : PathToUtf8(real);
}

}  // namespace azl::jet
