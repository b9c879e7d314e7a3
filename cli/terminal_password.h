// Where azl finds a database password: the environment variable
// AZL_PASSWORD if it is set (even to the empty string), otherwise, when
// stdin is a terminal, a prompt on the terminal with echo turned off.
// Without either there is no password, and the open's error stands.
#ifndef AZLEDIT_CLI_TERMINAL_PASSWORD_H_
#define AZLEDIT_CLI_TERMINAL_PASSWORD_H_

#include <optional>
#include <string>

#include "cli/open_database.h"

namespace azl::cli {

inline constexpr char kPasswordVariable[] = "AZL_PASSWORD";

class EnvironmentOrTerminalPassword final : public PasswordSource {
 public:
  // may_ask_terminal: whether a prompt is allowed at all; main passes
  // whether stdin is a terminal.
  explicit EnvironmentOrTerminalPassword(bool may_ask_terminal)
      : may_ask_terminal_(may_ask_terminal) {}

  std::optional<std::string> Password(const std::string& path) override;

 private:
  bool may_ask_terminal_;
};

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_TERMINAL_PASSWORD_H_
