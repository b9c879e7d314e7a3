// Listing Office-encrypted .accdb files against listing the same file plain.
//
// The 2,000-table scale file is Jet 4, which has no Office encryption, and we
// have no ACE file of that size; so the plain file is the biggest ACE file we
// have, tests/data/generated/edge-ace.accdb (979 pages, 207 tables), and its
// encrypted copies are made here with the engine's own page ciphers, one per
// scheme, each under the header of one of the encrypted fixtures.
//
// For each file it times, in this process, opening it and reading every
// field of every table (name, type, AllowZeroLength), as `azl fields` does,
// and opening it alone (for an encrypted file: the key derivation, paid once
// per open). Times are this process's CPU time, so builds running beside it
// on a shared machine do not count; medians of RUNS runs after 2 warm-ups.
//
// Usage: office_encrypted_bench [RUNS]      (default 20)
// Exit status 0 when every encrypted listing, less its once-per-open key
// derivation, is within 3x the plain listing; 1 otherwise.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/testing/office_copy.h"

namespace {

namespace fs = std::filesystem;
using azl::DBEngine;
using azl::OpenOptions;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename Fn>
double MedianMs(int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs + 2; ++i) {
    const double start = CpuMs();
    fn();
    if (i >= 2) times.push_back(CpuMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Timing {
  double listing;
  double open;
};

Timing Time(DBEngine& engine, const std::string& path, const char* password, int runs) {
  OpenOptions options;
  options.read_only = true;
  if (password != nullptr) options.password = password;
  std::size_t sink = 0;
  Timing t{};
  t.listing = MedianMs(runs, [&] {
    auto db = engine.OpenDatabase(path, options);
    for (const auto& table : db->TableDefs()) {
      for (const auto& field : table->Fields()) {
        sink += field->Name().size() + static_cast<std::size_t>(field->Type()) +
                static_cast<std::size_t>(field->AllowZeroLength() != 0);
      }
    }
  });
  t.open = MedianMs(runs, [&] { sink += engine.OpenDatabase(path, options)->IsOpen(); });
  if (sink == 0) std::puts("");
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path data = AZL_TEST_DATA_DIR;
  const fs::path plain_path = data / "generated/edge-ace.accdb";
  const std::vector<std::uint8_t> plain = ReadAll(plain_path);
  const fs::path work = fs::temp_directory_path() / ("azl-office-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  struct Scheme {
    const char* model;
    const char* password;
  };
  const Scheme kSchemes[] = {
      {"real/ace12-office-encrypted-rc4.accdb", "Test123"},
      {"real/ace14-agile-encrypted.accdb", "password"},
      {"real/ace14-office-encrypted-nonstandard-provider.accdb", "password"},
      {"real/ace14-office-encrypted-agile.accdb", "Test123"},
  };
  std::unique_ptr<DBEngine> engine = azl::NewJetEngine();
  const fs::path plain_copy = work / "plain.accdb";
  fs::copy_file(plain_path, plain_copy);
  const Timing base = Time(*engine, plain_copy.string(), nullptr, runs);
  std::printf("%-52s %9s %9s %7s %9s\n", "file (CPU ms, median)", "listing", "open", "ratio",
              "less open");
  std::printf("%-52s %9.2f %9.2f\n", "plain edge-ace.accdb (979 pages)", base.listing, base.open);
  int status = 0;
  for (const Scheme& s : kSchemes) {
    auto encrypted = azl::jet::EncryptedCopy(plain, ReadAll(data / s.model), s.password);
    if (!encrypted.ok()) {
      std::fprintf(stderr, "%s: %s\n", s.model, encrypted.status().message().c_str());
      return 1;
    }
    const fs::path path = work / fs::path(s.model).filename();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(encrypted->data()),
               static_cast<std::streamsize>(encrypted->size()));
    const Timing t = Time(*engine, path.string(), s.password, runs);
    // The key derivation is what opening an encrypted file costs beyond
    // opening the plain one; the rest is decrypting the pages read.
    const double derivation = std::max(0.0, t.open - base.open);
    const double ratio = t.listing / base.listing;
    const double less_open = (t.listing - derivation) / base.listing;
    const bool ok = less_open <= 3.0;
    std::printf("%-52s %9.2f %9.2f %6.2fx %8.2fx %s\n", path.filename().c_str(), t.listing,
                t.open, ratio, less_open, ok ? "ok" : "MISSED");
    if (!ok) status = 1;
  }
  fs::remove_all(work);
  return status;
}
