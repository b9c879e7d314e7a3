// Opening the database file, with a second try when it has a password.
//
// A password is never taken from the command line (it would show in the
// process list and the shell history). When the first open fails with
// kPasswordRequired, the PasswordSource is asked once; if it has a
// password the open is retried with it, and whatever that second open
// throws (a wrong password is kPasswordRequired again) stands. If it has
// none, the first error stands. The password is never printed, and our
// copy is wiped once the open is done.
#ifndef AZLEDIT_CLI_OPEN_DATABASE_H_
#define AZLEDIT_CLI_OPEN_DATABASE_H_

#include <memory>
#include <optional>
#include <string>

#include "dbengine/engine.h"

namespace azl::cli {

class PasswordSource {
 public:
  virtual ~PasswordSource() = default;

  // The password for the database at path, or nothing if there is none to
  // be had. Asked at most once per open.
  virtual std::optional<std::string> Password(const std::string& path) = 0;
};

// Throws EngineError as DBEngine::OpenDatabase does. ignore_lock_file: see
// OpenOptions.
std::unique_ptr<Database> OpenDatabase(DBEngine& engine, const std::string& path,
                                       bool read_only, PasswordSource& passwords,
                                       bool ignore_lock_file = false);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_OPEN_DATABASE_H_
