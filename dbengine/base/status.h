// The engine's internal error reports.
//
// Parsers return a Status (or a Result<T>) instead of throwing; one mapping at
// the public interface (ToEngineError) turns a Status into the numbered
// EngineError that callers see. A Status is cheap: OK holds no text.
//
// Corruption is reported through one factory, Corrupt(page, offset, what), so
// a single breakpoint catches the first sign of damage. Bytes from the file
// never reach an assert; bad bytes produce a Status.
#ifndef AZLEDIT_DBENGINE_BASE_STATUS_H_
#define AZLEDIT_DBENGINE_BASE_STATUS_H_

#include <cassert>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace azl::jet {

enum class Code {
  kOk,
  kNotFound,          // the file does not exist (its folder does)
  kInvalidPath,       // missing folder, empty or wildcard name
  kCorruption,        // not an Access file, or damaged
  kNotSupported,      // unknown version, unsupported encryption
  kPasswordRequired,  // a database password is set and was not given or is wrong
  kIoError,
  kNoPermission,      // cannot be read at all
  kInUse,             // another process holds it for writing, or another
                      // user has it open
  kCannotLock,        // the file system keeps no byte-range locks, so
                      // whether others have it open cannot be told
  kReadOnly,          // a write to a database opened read-only
  kInvalidArgument,   // the caller asked for something the file cannot do
  kCannotChange,      // a change this file's structures cannot take without
                      // a rebuild (compacting the database in Access)
  kInternal,          // our own check of a planned change failed: a fault of
                      // this program, not of the file; nothing was written
  kAfterCommit,       // the change was made, but a step after it failed
                      // (giving back the space the old value used)
  kReplaced,          // the path no longer leads to the file we opened and
                      // wrote (renamed over, deleted)
  kChangedMeanwhile,  // what looked like damage to a reader is another
                      // program's write under way; reading again may work
  kClosed,            // the database was closed; its handles do nothing more
  kWriteFailed,       // an earlier write failed part-way: what this process
                      // knows of the file may not match it, so no more writes
  kGone,              // a table or field a write names is no longer in the
                      // file as read again (removed or renamed meanwhile)
};

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Code code, std::string message) {
    return Status(code, std::move(message));
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

// The one place damage is reported. `page` is the page number where there is
// one (-1 otherwise), `offset` the byte offset within it or within the
// structure named by `what`.
Status Corrupt(std::int64_t page, std::int64_t offset, const std::string& what);

// A value or the Status that explains why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}          // NOLINT: implicit by design
  Result(Status status) : v_(std::move(status)) {}   // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(v_); }
  const Status& status() const {
    static const Status kOk;
    return ok() ? kOk : std::get<Status>(v_);
  }
  // REQUIRES: ok().
  T& value() & {
    assert(ok());
    return std::get<T>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<T>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Status> v_;
};

#define AZL_RETURN_IF_ERROR(expr)            \
  do {                                       \
    ::azl::jet::Status azl_status_ = (expr); \
    if (!azl_status_.ok()) return azl_status_; \
  } while (0)

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_BASE_STATUS_H_
