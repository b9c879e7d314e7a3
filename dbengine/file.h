// The bytes of a database file, read and written at offsets.
//
// Everything above this interface deals in whole pages (PageFile); only
// PosixFile touches storage: a real file through pread/pwrite and fsync. It
// never maps the file, so a file shortened under us gives an I/O error, not a
// signal. Test doubles (bytes in memory, injected faults) live in
// dbengine/testing/.
#ifndef AZLEDIT_DBENGINE_FILE_H_
#define AZLEDIT_DBENGINE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dbengine/status.h"

namespace azl::jet {

class File {
 public:
  virtual ~File() = default;

  virtual std::uint64_t Size() const = 0;

  // Fills out completely from offset, or fails: reading past the end is an
  // error (kIoError), never a short read.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // Writes all of data at offset, extending the file if needed.
  virtual Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;

  // Makes every write so far durable.
  virtual Status Sync() = 0;

  // Sets the size; bytes added are zero.
  virtual Status Truncate(std::uint64_t size) = 0;
};

class PosixFile final : public File {
 public:
  // Opens path for reading, and for writing too when writable is true.
  // Errors: kNotFound, kNoPermission, kCorruption for a directory, kIoError.
  static Result<std::unique_ptr<PosixFile>> Open(const std::string& path, bool writable);

  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint64_t Size() const override;
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  Status Sync() override;
  Status Truncate(std::uint64_t size) override;

  // Takes an exclusive advisory lock on the whole file for as long as it
  // stays open, or fails with kInUse when another open file holds it.
  Status TryLockExclusive();

 private:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FILE_H_
