/*
 * Locates test fixtures under fixed build-time directories, makes self-deleting temporary
 * directories and writable copies of fixtures inside them, and tests once whether taking file
 * permissions away stops this process. ScratchCopy owns a ScratchDir, which must exist before the
 * copy's path is built from it, and the permission probes also run in a ScratchDir. The byte
 * helpers read and write whole files in binary mode and throw on failure.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace azl::testing {

namespace fs = std::filesystem;

fs::path DataFile(std::string_view relative) {
  return fs::path(AZL_TEST_DATA_DIR) / fs::path(relative);
}

std::optional<fs::path> SharedFixture(std::string_view relative) {
  fs::path p = fs::path(AZL_SHARED_FIXTURES_DIR) / fs::path(relative);
  std::error_code ec;
  // The error_code overload makes a missing or unreachable path return nullopt instead of
  // throwing.
  if (fs::is_regular_file(p, ec)) return p;
  return std::nullopt;
}

ScratchDir::ScratchDir() {
  // create_directory reports whether it made the folder, so a name taken by
  // another test process is never shared.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "azl-test-%016llx",
                  static_cast<unsigned long long>(random()));
    if (fs::create_directory(base / name)) {
      path_ = base / name;
      return;
    }
  }
  // Reached only after 100 names in a row were already taken.
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Owner permissions go back on the directory first, so remove_all can still empty a directory a
  // test locked; both calls take an error code, so neither throws from the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScratchCopy::ScratchCopy(const fs::path& original)
    : path_(dir_.path() / original.filename()) {
  fs::copy_file(original, path_);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::add);
}

std::string TestNameFor(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    // The cast keeps bytes above 127 from reaching isalnum as negative values; "a-b 1" becomes
    // "a_b_1".
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Binary mode keeps line endings as stored.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The check comes after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// Whether a file with only these permissions still opens in mode.
bool OpensDespite(fs::perms perms, std::ios::openmode mode) {
  ScratchDir dir;
  const fs::path path = dir.path() / "probe";
  WriteFileBytes(path, "x");
  // Replace, not add, leaves the file with exactly the permissions under test.
  fs::permissions(path, perms, fs::perm_options::replace);
  std::fstream f(path, mode | std::ios::binary);
  return f.is_open();
}

}  // namespace

bool UnreadableFilesStopUs() {
  // The static local runs the probe once per process.
  static const bool stop = !OpensDespite(fs::perms::none, std::ios::in);
  return stop;
}

bool ReadOnlyFilesStopUs() {
  static const bool stop = !OpensDespite(fs::perms::owner_read, std::ios::in | std::ios::out);
  return stop;
}

}  // namespace azl::testing
