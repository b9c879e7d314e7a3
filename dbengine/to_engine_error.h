// The one place an internal Status becomes the numbered EngineError that
// callers of the engine see. Below the public handles nothing throws; the
// handles (jet_database.h, jet_table_def.h, jet_field.h) and the engine
// object convert here.
#ifndef AZLEDIT_DBENGINE_TO_ENGINE_ERROR_H_
#define AZLEDIT_DBENGINE_TO_ENGINE_ERROR_H_

#include <string>

#include "dbengine/base/status.h"
#include "dbengine/database_state.h"
#include "dbengine/engine.h"

namespace azl::jet {

// The error for `status`, its text naming the file at `path`.
// REQUIRES: !status.ok().
EngineError ToEngineError(const Status& status, const std::string& path);

// Throws the error for `status` from a database's handle, after
// DatabaseState::Explained. REQUIRES: !status.ok().
[[noreturn]] void Raise(const Status& status, const DatabaseState& db);

// Throws kObjectClosed unless the database is open: the first thing every
// handle's call does, so it costs a test and a branch.
[[noreturn]] void RaiseClosed(const DatabaseState& db);
inline void RequireOpen(const DatabaseState& db) {
  if (!db.is_open()) RaiseClosed(db);
}

// "'path'", as every message names a file.
std::string Quoted(const std::string& path);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TO_ENGINE_ERROR_H_
