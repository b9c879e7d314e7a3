#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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
  if (fs::is_regular_file(p, ec)) return p;
  return std::nullopt;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "azl-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory");
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScratchCopy::ScratchCopy(const fs::path& original)
    : path_(dir_.path() / original.filename()) {
  fs::copy_file(original, path_);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::add);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace azl::testing
