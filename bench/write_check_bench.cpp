// The check every write makes before planning (DatabaseState::BeginWrite):
// that the file is still the one at its path and every page read so far
// unchanged on disk (PageFile::MatchesDisk).
//
// It opens FILE writable, reads every table's definition and properties as
// `azl set` over every table does before its write, and then times the
// check alone: wall time, median of RUNS runs. bench/run.sh sets it against
// the median of `azl set --allow --text` over the same file.
//
// Usage: write_check_bench FILE [RUNS]      (default 20; FILE is not changed)
// Prints the median in milliseconds; exit status 1 when the check fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbengine/database_state.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_check_bench FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  auto opened = azl::jet::DatabaseState::Open(argv[1], azl::OpenOptions{});
  if (!opened.ok()) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], opened.status().message().c_str());
    return 1;
  }
  azl::jet::DatabaseState& db = **opened;
  for (std::size_t t = 0; t < db.table_count(); ++t) {
    (void)db.Definition(t);
    (void)db.Properties(t);
  }
  std::vector<double> ms;
  for (int i = 0; i < runs + 2; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const azl::jet::Status s = db.BeginWrite();
    const auto end = std::chrono::steady_clock::now();
    if (!s.ok()) {
      std::fprintf(stderr, "the check failed: %s\n", s.message().c_str());
      return 1;
    }
    db.EndWrite();
    if (i >= 2) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f\n", ms[ms.size() / 2]);
  return 0;
}
