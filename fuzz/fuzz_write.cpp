// libFuzzer target: open a database from the input for writing (in memory),
// change a few AllowZeroLength values, check they read back, and read the
// result. See fuzz_cases.h for the input's shape and the invariants.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation = azl::jet::ExerciseWrite({data, size});
  if (!violation.empty()) {
    std::fprintf(stderr, "invariant violated: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
