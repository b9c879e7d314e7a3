#include "cli/open_database.h"

#include <utility>

#include "cli/console.h"

namespace azl::cli {
namespace {

// Long enough for another azl set over thousands of tables to finish.
constexpr int kWaitForOthersMs = 5000;

}  // namespace

std::unique_ptr<Database> OpenDatabase(DBEngine& engine, const std::string& path,
                                       bool read_only, PasswordSource& passwords,
                                       bool ignore_lock_file) {
  OpenOptions options;
  options.read_only = read_only;
  options.ignore_lock_file = ignore_lock_file;
  // azl writes once and leaves: a writer opened together with another of
  // ours waits for it (see OpenOptions::wait_for_others_ms).
  options.wait_for_others_ms = kWaitForOthersMs;
  std::optional<EngineError> first_error;
  try {
    return engine.OpenDatabase(path, options);
  } catch (const EngineError& error) {
    if (error.number() != ErrorNumber::kPasswordRequired) throw;
    first_error = error;
  }
  std::optional<std::string> password = passwords.Password(path);
  if (!password) throw *first_error;
  options.password = std::move(*password);
  WipeSecret(*password);
  struct WipeOnExit {
    std::string& secret;
    ~WipeOnExit() { WipeSecret(secret); }
  } wipe{*options.password};
  return engine.OpenDatabase(path, options);
}

}  // namespace azl::cli
