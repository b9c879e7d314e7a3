#include "cli/terminal_password.h"

#include "cli/console.h"

namespace azl::cli {

std::optional<std::string> EnvironmentOrTerminalPassword::Password(const std::string& path) {
  if (auto value = EnvironmentVariable(kPasswordVariable)) return value;
  if (!may_ask_terminal_) return std::nullopt;
  return ReadPasswordFromTerminal("Password for " + path + ": ");
}

}  // namespace azl::cli
