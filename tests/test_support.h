// Where tests find their fixtures, and scratch copies for tests that write.
//
// Fixture files are read-only inputs: a test that changes a file works on a
// ScratchCopy, never on the original.
#ifndef AZLEDIT_TESTS_TEST_SUPPORT_H_
#define AZLEDIT_TESTS_TEST_SUPPORT_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace azl::testing {

// tests/data/<relative>, e.g. DataFile("real/jet4-4-tables-azl-mixed.mdb").
std::filesystem::path DataFile(std::string_view relative);

// ../shared/fixtures/<relative> if that file exists beside the checkout.
// Two real files are not redistributed with the project; tests that use
// them skip when this returns nothing.
std::optional<std::filesystem::path> SharedFixture(std::string_view relative);

// A fresh temporary directory, removed with everything in it on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A writable copy of a fixture in its own scratch directory.
class ScratchCopy {
 public:
  explicit ScratchCopy(const std::filesystem::path& original);

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  ScratchDir dir_;
  std::filesystem::path path_;
};

// Whether taking permissions away from a file stops this process, found by
// trying: root reads and writes any file, and on Windows taking read
// permission away only makes a file read-only. Tests of those errors skip
// where they cannot happen.
bool UnreadableFilesStopUs();
bool ReadOnlyFilesStopUs();

// A name gtest takes for a parameterised case: every character but letters
// and digits becomes '_' ("real/x.mdb" -> "real_x_mdb").
std::string TestNameFor(std::string_view text);

// Whole-file helpers.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace azl::testing

#endif  // AZLEDIT_TESTS_TEST_SUPPORT_H_
