#include "dbengine/to_engine_error.h"

#include <cassert>

#include "dbengine/database_state.h"

namespace azl::jet {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

EngineError ToEngineError(const Status& status, const std::string& path) {
  assert(!status.ok());
  const std::string file = Quoted(path);
  const std::string& why = status.message();
  switch (status.code()) {
    case Code::kNotFound:
      return EngineError(ErrorNumber::kFileNotFound, "Could not find file " + file + ".");
    case Code::kInvalidPath:
      return EngineError(ErrorNumber::kInvalidPath,
                         file + " is not a valid path (" + why + ").");
    case Code::kCorruption:
      return EngineError(ErrorNumber::kNotDatabase,
                         "The file " + file + " is not an Access database or is damaged (" +
                             why + ").");
    case Code::kNotSupported:
      return EngineError(ErrorNumber::kEncryptionUnsupported,
                         "The file " + file + " is encrypted in a way that cannot be read (" +
                             why + ").");
    case Code::kPasswordRequired:
      return EngineError(ErrorNumber::kPasswordRequired,
                         "The password for " + file + " is missing or wrong.");
    case Code::kNoPermission:
      return EngineError(ErrorNumber::kNoPermission,
                         "No permission to read the file " + file + ".");
    case Code::kInUse:
      return EngineError(ErrorNumber::kInUse,
                         "The file " + file + " is in use (" + why + "). Nothing was written.");
    case Code::kCannotLock:
      return EngineError(ErrorNumber::kCannotLock,
                         "Could not lock " + file + " for writing: " + why +
                             ". Nothing was written. (azl --ignore-lock-file writes all "
                             "the same, at the risk of damaging the file if another "
                             "program has it open.)");
    case Code::kReadOnly:
      return EngineError(ErrorNumber::kReadOnly,
                         "The database " + file + " is open read-only.");
    case Code::kInvalidArgument:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "Invalid operation on " + file + " (" + why + ").");
    case Code::kCannotChange:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "The change cannot be made to " + file + ": " + why +
                             ". Nothing was written.");
    case Code::kInternal:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "Internal error: a check of the change to " + file + " failed (" + why +
                             "). Nothing was written and the file is as it was; this is a fault "
                             "of this program, not damage in the file.");
    case Code::kAfterCommit:
      return EngineError(ErrorNumber::kIoError,
                         "The change to " + file + " was made, but " + why + ".");
    case Code::kReplaced:
      return EngineError(ErrorNumber::kIoError,
                         "The changes were written to the file that was opened as " + file +
                             ", but that name no longer leads to it (" + why +
                             "); look for them there, not in whatever " + file +
                             " names now.");
    case Code::kChangedMeanwhile:
      // A write that found the file changed since it was read says so in
      // its own words (DatabaseState::BeginWrite); a reader is told to read
      // again.
      if (why.starts_with("since it was listed")) {
        return EngineError(ErrorNumber::kChangedMeanwhile,
                           "Nothing was written to " + file + ": " + why +
                               "; open it again and repeat the change.");
      }
      return EngineError(ErrorNumber::kChangedMeanwhile,
                         "Another program changed " + file + " while it was being read (" +
                             why + "); read it again.");
    case Code::kWriteFailed:
      return EngineError(ErrorNumber::kIoError,
                         "An earlier write to " + file +
                             " failed; close and reopen it before changing anything else.");
    case Code::kGone:
      return EngineError(ErrorNumber::kItemNotFound,
                         "Nothing was written to " + file + ": " + why + ".");
    case Code::kClosed:
      return EngineError(ErrorNumber::kObjectClosed, "The database " + file + " is closed.");
    case Code::kIoError:
    case Code::kOk:
      break;
  }
  return EngineError(ErrorNumber::kIoError, "Disk or file error on " + file + " (" + why + ").");
}

void RaiseClosed(const DatabaseState& db) { Raise(db.CheckOpen(), db); }

void Raise(const Status& status, const DatabaseState& db) {
  throw ToEngineError(db.Explained(status), db.path());
}

}  // namespace azl::jet
