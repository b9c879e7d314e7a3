#include "cli/run_in_process.h"

#include <sstream>

#include "cli/run.h"

namespace azl::cli::testing {

AzlResult RunAzl(DBEngine& engine, const std::vector<std::string>& args,
                 PasswordSource* passwords) {
  FixedPassword none;
  std::ostringstream out;
  std::ostringstream err;
  AzlResult result;
  result.status = Run(args, {engine, passwords ? *passwords : none, out, err});
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace azl::cli::testing
