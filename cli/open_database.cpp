#include "cli/open_database.h"

#include <cstring>
#include <utility>

namespace azl::cli {
namespace {

// Overwrites the characters before the string is freed, so the password
// does not linger in freed heap memory. explicit_bzero is not removed by
// the optimiser the way a plain memset before destruction may be.
void Wipe(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace

std::unique_ptr<Database> OpenDatabase(DBEngine& engine, const std::string& path,
                                       bool read_only, PasswordSource& passwords,
                                       bool ignore_lock_file) {
  OpenOptions options;
  options.read_only = read_only;
  options.ignore_lock_file = ignore_lock_file;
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
  Wipe(*password);
  struct WipeOnExit {
    std::string& secret;
    ~WipeOnExit() { Wipe(secret); }
  } wipe{*options.password};
  return engine.OpenDatabase(path, options);
}

}  // namespace azl::cli
