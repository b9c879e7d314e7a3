// Planning zero-length strings to Null below the engine's top, on the
// 100,000-row file: the part of `azl empty-to-null` (and all of its dry
// run) that is not reading the file or writing it.
//
// The file (empty-indexed-100k-jet4.mdb: one table `Big`, a third of its
// text values zero-length strings, under a one-column and a two-column
// index) is 8 MB and is not copied into tests/data: it is read from
// ../shared/fixtures/generated/ beside the checkout, and the benchmark says
// so and exits 0 when it is absent. The file is read into memory once.
//
// It times, in this process, as CPU time (medians of RUNS runs after 2
// warm-ups, each on a fresh copy in memory):
//   count  counting Nulls and zero-length strings in Big's text and memo
//          fields (what `azl fields --count` reads)
//   plan   the whole change planned and read back, nothing written: the row
//          walk, the rows' edits, every index re-keyed, built anew and
//          switched, the old pages' release
//   check  the index check over Big, as the tests run it afterwards
//
// Usage: empty_to_null_plan_bench [RUNS]      (default 5)
// Exit status 0 when plan is within 5x count (the command's target, which
// will add the writes and their syncs); 1 otherwise.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbengine/format/column_type.h"
#include "dbengine/format/index_check.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/testing/open_tables.h"
#include "dbengine/write/table_nulling.h"

namespace {

namespace fs = std::filesystem;
using namespace azl::jet;

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median time of `fn` over fresh opens of the file; the open itself is
// not timed.
template <typename Fn>
double MedianMs(const std::string& path, int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs + 2; ++i) {
    auto db = testing::OpenTables::Open(path);
    if (!db.ok()) {
      std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), db.status().message().c_str());
      std::exit(1);
    }
    const double start = CpuMs();
    const Status s = fn(**db);
    if (!s.ok()) {
      std::fprintf(stderr, "failed: %s\n", s.message().c_str());
      std::exit(1);
    }
    if (i >= 2) times.push_back(CpuMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<const ColumnDef*> TextColumns(const TableDefinition& def) {
  std::vector<const ColumnDef*> out;
  for (const ColumnDef& c : def.columns) {
    if (c.type == kColText || c.type == kColMemo) out.push_back(&c);
  }
  return out;
}

Status Count(testing::OpenTables& db) {
  auto def = db.Definition("Big");
  if (!def.ok()) return def.status();
  return CountEmptyValues(db.pages(), *def, db.codec(), TextColumns(*def)).status();
}

// The command's own planning (write/table_nulling.h), which its dry run is.
Status Plan(testing::OpenTables& db) {
  auto def = db.Definition("Big");
  if (!def.ok()) return def.status();
  return TableNulling::Plan(db.pages(), *def, db.codec(), TextColumns(*def)).status();
}

Status Check(testing::OpenTables& db) {
  auto def = db.Definition("Big");
  if (!def.ok()) return def.status();
  auto checks = CheckIndexes(db.pages(), *def, db.codec());
  if (!checks.ok()) return checks.status();
  for (const IndexCheck& c : *checks) {
    if (!c.ok()) return Status::Error(Code::kInternal, c.name + ": " + c.problems.front());
  }
  return Status::Ok();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path file =
      fs::path(AZL_SHARED_FIXTURES_DIR) / "generated" / "empty-indexed-100k-jet4.mdb";
  if (!fs::exists(file)) {
    std::printf("%s is not there: nothing to time\n", file.string().c_str());
    return 0;
  }
  const std::string path = file.string();
  const double count = MedianMs(path, runs, Count);
  const double plan = MedianMs(path, runs, Plan);
  const double check = MedianMs(path, runs, Check);
  std::printf("count %.1f ms, plan %.1f ms (%.2fx), check %.1f ms\n", count, plan, plan / count,
              check);
  return plan <= 5 * count ? 0 : 1;
}
