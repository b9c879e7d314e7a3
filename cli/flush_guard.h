// Flushes a database once when a writing command ends, also when it ends
// early.
//
// Every write of the engine changes the file at once, so writes made before
// an error are in the file whether or not we flush; flushing them on the
// way out makes the file on disk match the change lines already printed.
// A flush that fails while another error is on its way out is dropped, so
// the first error is the one reported.
#ifndef AZLEDIT_CLI_FLUSH_GUARD_H_
#define AZLEDIT_CLI_FLUSH_GUARD_H_

#include "dbengine/engine.h"

namespace azl::cli {

class FlushGuard {
 public:
  // enabled: false for a dry run, which opens read-only and writes nothing.
  FlushGuard(Database& db, bool enabled) : db_(db), pending_(enabled) {}
  FlushGuard(const FlushGuard&) = delete;
  FlushGuard& operator=(const FlushGuard&) = delete;

  ~FlushGuard() {
    if (!pending_) return;
    try {
      db_.Flush();
    } catch (const EngineError&) {
      // Another error is already leaving; it is the one worth reporting.
    }
  }

  // The normal end: flushes, and lets a flush failure leave as EngineError.
  void Finish() {
    if (!pending_) return;
    pending_ = false;
    db_.Flush();
  }

 private:
  Database& db_;
  bool pending_;
};

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_FLUSH_GUARD_H_
