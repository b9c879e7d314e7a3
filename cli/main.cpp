// azl: the command-line companion. Everything but the wiring to the real
// engine, the standard streams and the terminal is in cli/run.h.
#include <iostream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/heap.h"
#include "cli/run.h"
#include "cli/terminal_password.h"
#include "cli/whole_line_buffer.h"
#include "dbengine/engine.h"

int main(int argc, char** argv) {
  azl::cli::PrepareStandardStreams();
  azl::cli::KeepRunningPastFileSizeLimit();
  azl::cli::KeepFreedMemoryForReuse();
  // Listings can run to tens of thousands of lines; unsynchronised streams
  // keep them buffered.
  std::ios::sync_with_stdio(false);
  // Messages go out a whole line per write (whole_line_buffer.h); tied to
  // stdout as std::cerr is, so what was printed before a message comes
  // before it.
  azl::cli::WholeLineBuffer messages(azl::cli::WriteToStandardError);
  std::ostream err(&messages);
  err.tie(&std::cout);
  const std::vector<std::string> args = azl::cli::CommandLineArguments(argc, argv);
  std::unique_ptr<azl::DBEngine> engine = azl::NewJetEngine();
  azl::cli::EnvironmentOrTerminalPassword passwords(azl::cli::StdinIsTerminal());
  return azl::cli::Run(args, {*engine, passwords, std::cout, err});
}
