// azl: the command-line companion. Everything but the wiring to the real
// engine, the standard streams and the terminal is in cli/run.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "cli/terminal_password.h"
#include "dbengine/engine.h"

int main(int argc, char** argv) {
  // Listings can run to tens of thousands of lines; unsynchronised streams
  // keep them buffered.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::unique_ptr<azl::DBEngine> engine = azl::NewJetEngine();
  azl::cli::EnvironmentOrTerminalPassword passwords(isatty(STDIN_FILENO) == 1);
  return azl::cli::Run(args, {*engine, passwords, std::cout, std::cerr});
}
