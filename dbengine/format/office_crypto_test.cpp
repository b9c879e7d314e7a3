// Office-encrypted ACE files: the password check, reading, writing through
// the page cipher, crashes mid-write, and schemes we refuse.
#include "dbengine/format/office_crypto.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "dbengine/testing/faulty_file.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/office_copy.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::WriteFileBytes;
using Vec = std::vector<std::uint8_t>;

struct EncryptedFixture {
  const char* file;
  const char* password;
  const char* name;  // the scheme, for test names
};

// One file per scheme Access writes (tests/data/real/README.md).
const EncryptedFixture kFixtures[] = {
    {"real/ace12-office-encrypted-rc4.accdb", "Test123", "CryptoApiRc4With40BitKey"},
    {"real/ace14-agile-encrypted.accdb", "password", "CryptoApiRc4With128BitKey"},
    {"real/ace14-office-encrypted-nonstandard-provider.accdb", "password", "CryptoApiAes256"},
    {"real/ace14-office-encrypted-agile.accdb", "Test123", "AgileAes128"},
};

Vec ReadVec(const std::filesystem::path& path) {
  const std::string s = ReadFileBytes(path);
  return Vec(s.begin(), s.end());
}

void WriteVec(const std::filesystem::path& path, const Vec& v) {
  WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

bool IsTextOrMemo(FieldType t) { return t == kTypeText || t == kTypeMemo; }

// What a reader sees: (table, field) -> "True", "False" or "absent".
using Listing = std::map<std::pair<std::string, std::string>, std::string>;

Listing Take(Database& db) {
  Listing out;
  for (const auto& table : db.TableDefs()) {
    if (table->Name().starts_with("MSys")) continue;
    for (const auto& field : table->Fields()) {
      if (!IsTextOrMemo(field->Type())) continue;
      out[{table->Name(), field->Name()}] =
          !field->AllowZeroLengthStored() ? "absent"
                                          : (field->AllowZeroLength() != 0 ? "True" : "False");
    }
  }
  return out;
}

// The text and memo fields of the sidecar FILE.azl.txt that an independent
// reader wrote with the password.
Listing Sidecar(const std::string& file) {
  std::istringstream in(ReadFileBytes(DataFile(file + ".azl.txt")));
  Listing out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    if (f.size() >= 4 && (f[2] == "TEXT" || f[2] == "MEMO")) out[{f[0], f[1]}] = f[3];
  }
  return out;
}

// Flips every text and memo field of every listed table, one change per
// table: stored values change in place, absent ones grow the table's
// property blob.
void FlipAll(Database& db) {
  for (const auto& table : db.TableDefs()) {
    if (table->Name().starts_with("MSys")) continue;
    std::vector<FieldSetting> settings;
    for (const auto& field : table->Fields()) {
      if (IsTextOrMemo(field->Type())) {
        settings.push_back({field->Name(), field->AllowZeroLength() != 0 ? kFalse : kTrue});
      }
    }
    if (!settings.empty()) table->SetAllowZeroLengths(settings);
  }
  db.Flush();
}

std::string Flipped(const std::string& value) { return value == "True" ? "False" : "True"; }

OpenOptions WithPassword(std::optional<std::string> password) {
  OpenOptions o;
  o.password = std::move(password);
  return o;
}

class OfficeEncryptedFileTest : public ::testing::TestWithParam<EncryptedFixture> {};

TEST_P(OfficeEncryptedFileTest, WrongOrMissingPasswordIsRefusedAndNothingWritten) {
  const EncryptedFixture& f = GetParam();
  ScratchCopy copy(DataFile(f.file));
  const std::string before = ReadFileBytes(copy.path());
  const std::optional<std::string> kWrong[] = {std::nullopt, "", "guess-1", "TEST123x", "Password"};
  for (const auto& password : kWrong) {
    SCOPED_TRACE(password ? "password '" + *password + "'" : "no password");
    try {
      NewJetEngine()->OpenDatabase(copy.str(), WithPassword(password));
      ADD_FAILURE() << "opened";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kPasswordRequired);
      if (password && !password->empty()) {
        EXPECT_EQ(e.text().find(*password), std::string::npos);
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
}

TEST_P(OfficeEncryptedFileTest, ListsWhatTheIndependentReaderSees) {
  const EncryptedFixture& f = GetParam();
  auto db = NewJetEngine()->OpenDatabase(DataFile(f.file).string(), WithPassword(f.password));
  const Listing ours = Take(*db);
  const Listing sidecar = Sidecar(f.file);
  ASSERT_FALSE(sidecar.empty());
  for (const auto& [key, value] : sidecar) {
    SCOPED_TRACE(key.first + "." + key.second);
    ASSERT_TRUE(ours.count(key));
    EXPECT_EQ(ours.at(key), value);
  }
  // We also list the f_..._Data table Access keeps in these files (a system
  // table by its flags, not by its name); that reader lists user tables only.
  for (const auto& [key, value] : ours) {
    if (!sidecar.count(key)) {
      EXPECT_TRUE(key.first.starts_with("f_") && key.first.ends_with("_Data")) << key.first;
    }
  }
}

// The same change of every field on the encrypted copy and on its plain twin
// must leave the same pages: encryption changes nothing above the page layer. Pages the
// set did not write stay byte for byte as stored, page 0 included.
TEST_P(OfficeEncryptedFileTest, WritesOnlyThePlannedPagesAndReadsBack) {
  const EncryptedFixture& f = GetParam();
  ScratchCopy encrypted(DataFile(f.file));
  ScratchCopy plain(DataFile(f.file));
  const Vec enc_before = ReadVec(encrypted.path());
  auto plain_before = DecryptedCopy(enc_before, f.password);
  ASSERT_TRUE(plain_before.ok()) << plain_before.status().message();
  WriteVec(plain.path(), *plain_before);

  const Listing before =
      Take(*NewJetEngine()->OpenDatabase(encrypted.str(), WithPassword(f.password)));
  FlipAll(*NewJetEngine()->OpenDatabase(encrypted.str(), WithPassword(f.password)));
  FlipAll(*NewJetEngine()->OpenDatabase(plain.str()));

  const Vec enc_after = ReadVec(encrypted.path());
  const Vec plain_after = ReadVec(plain.path());
  auto decrypted_after = DecryptedCopy(enc_after, f.password);
  ASSERT_TRUE(decrypted_after.ok()) << decrypted_after.status().message();
  EXPECT_TRUE(*decrypted_after == plain_after);
  ASSERT_EQ(enc_after.size(), plain_after.size());
  ASSERT_NE(plain_after, *plain_before);  // the change wrote something
  const std::size_t page = 4096;
  std::size_t written = 0;
  for (std::size_t p = 0; p < enc_before.size() / page; ++p) {
    const auto at = static_cast<std::ptrdiff_t>(p * page);
    const bool changed = !std::equal(plain_after.begin() + at, plain_after.begin() + at + page,
                                     plain_before->begin() + at);
    const bool stored_same = std::equal(enc_after.begin() + at, enc_after.begin() + at + page,
                                        enc_before.begin() + at);
    EXPECT_EQ(stored_same, !changed) << "page " << p;
    written += changed;
  }
  EXPECT_GT(written, 0u);

  auto db = NewJetEngine()->OpenDatabase(encrypted.str(), WithPassword(f.password));
  const Listing after = Take(*db);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [key, value] : after) {
    EXPECT_EQ(value, Flipped(before.at(key))) << key.first << "." << key.second;
  }

  // An independent reader, which cannot decrypt, reads the decrypted twin.
  if (!azl::testing::HaveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  ScratchCopy twin(DataFile(f.file));
  WriteVec(twin.path(), *decrypted_after);
  for (const auto& [key, value] : Sidecar(f.file)) {
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(twin.str(), key.first, key.second),
              Flipped(value) == "True" ? "yes" : "no")
        << key.first << "." << key.second;
  }
}

// The listing of a file image opened read-only with its password.
Listing TakeImage(const Vec& image, const std::string& name,
                  const std::optional<std::string>& password) {
  auto state = DatabaseState::OpenFile(std::make_unique<MemoryFile>(image), name,
                                       WithPassword(password), /*read_only=*/true);
  if (!state.ok()) throw std::runtime_error(state.status().message());
  JetDatabase db(*state);
  return Take(db);
}

// A write stopped at any page (failed, or lost as in a crash) leaves a file
// that opens with its password, every field at its old or its new value.
TEST_P(OfficeEncryptedFileTest, WriteStoppedAtAnyPageLeavesOldOrNewValues) {
  const EncryptedFixture& f = GetParam();
  const Vec bytes = ReadVec(DataFile(f.file));
  const std::string name = std::string("mem:") + f.file;
  const auto snapshot = [&](const Vec& image) { return TakeImage(image, name, f.password); };
  const Listing before = snapshot(bytes);
  for (auto fault : {FaultyFile::Fault::kDrop, FaultyFile::Fault::kFail}) {
    for (std::size_t k = 0;; ++k) {
      SCOPED_TRACE("fault at write " + std::to_string(k) +
                   (fault == FaultyFile::Fault::kDrop ? " (dropped)" : " (failed)"));
      MemoryFile memory(bytes);
      std::size_t attempted = 0;
      {
        auto faulty = std::make_unique<FaultyFile>(memory, k, fault);
        FaultyFile* probe = faulty.get();
        auto state = DatabaseState::OpenFile(std::move(faulty), name, WithPassword(f.password),
                                             /*read_only=*/false);
        ASSERT_TRUE(state.ok()) << state.status().message();
        JetDatabase db(*state);
        try {
          FlipAll(db);
        } catch (const EngineError&) {
          // A failed write is reported; what matters is the file.
        }
        attempted = probe->writes();
      }
      const Listing now = snapshot(memory.bytes());
      ASSERT_EQ(now.size(), before.size());
      bool all_new = true;
      for (const auto& [key, value] : now) {
        const std::string& old = before.at(key);
        const std::string flipped = Flipped(old);
        EXPECT_TRUE(value == old || value == flipped) << key.first << "." << key.second;
        all_new = all_new && value == flipped;
      }
      if (attempted <= k) {
        // Every write happened before the fault: all of them landed.
        EXPECT_TRUE(all_new);
        break;
      }
    }
  }
}

// A power loss during the change: whatever the disk kept of the writes
// since the last sync, the file opens with its password and every field is
// old or new. Encrypted pages are whole pages, so the write order's syncs
// protect them as they protect plain ones.
TEST_P(OfficeEncryptedFileTest, PowerLossKeepingAnyUnsyncedWritesLeavesOldOrNew) {
  const EncryptedFixture& f = GetParam();
  const Vec bytes = ReadVec(DataFile(f.file));
  const std::string name = std::string("mem:") + f.file;
  const auto snapshot = [&](const Vec& image) { return TakeImage(image, name, f.password); };
  const Listing before = snapshot(bytes);
  MemoryFile memory(bytes);
  auto logged = std::make_unique<FaultyFile>(memory);
  FaultyFile& log = *logged;  // owned by the database state, which stays open
  auto state = DatabaseState::OpenFile(std::move(logged), name, WithPassword(f.password),
                                       /*read_only=*/false);
  ASSERT_TRUE(state.ok()) << state.status().message();
  JetDatabase db(*state);
  FlipAll(db);
  std::mt19937 random(20261213);
  for (std::size_t point = 0; point <= log.log_size(); ++point) {
    // Every subset of a few writes; of more, none, all and some at random
    // (each image costs a key derivation to open).
    for (const std::vector<bool>& keep : SubsetsToTry(log.UnsyncedAt(point), 3, 6, random)) {
      SCOPED_TRACE(CrashPointName(point, keep));
      Listing now;
      ASSERT_NO_THROW(now = snapshot(log.CrashImage(point, [&](std::size_t i) { return keep[i]; })));
      ASSERT_EQ(now.size(), before.size());
      for (const auto& [key, value] : now) {
        const std::string& old = before.at(key);
        EXPECT_TRUE(value == old || value == Flipped(old)) << key.first << "." << key.second;
      }
      if (::testing::Test::HasFailure()) return;  // one case is enough to look at
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, OfficeEncryptedFileTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<EncryptedFixture>& info) {
                           return std::string(info.param.name);
                         });

// Our own encryption of a big plain file, under each scheme, reads back as
// the plain file: the benchmark's encrypted copy is a faithful one.
TEST(OfficeEncryptedCopyTest, EncryptedPlainFileListsAsThePlainFile) {
  const Vec plain = ReadVec(DataFile("generated/edge-ace.accdb"));
  ScratchCopy plain_copy(DataFile("generated/edge-ace.accdb"));
  const Listing expected = Take(*NewJetEngine()->OpenDatabase(plain_copy.str()));
  for (const EncryptedFixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    auto encrypted = EncryptedCopy(plain, ReadVec(DataFile(f.file)), f.password);
    ASSERT_TRUE(encrypted.ok()) << encrypted.status().message();
    EXPECT_NE(std::vector<std::uint8_t>(encrypted->begin() + 2 * 4096, encrypted->begin() + 3 * 4096),
              std::vector<std::uint8_t>(plain.begin() + 2 * 4096, plain.begin() + 3 * 4096));
    ScratchCopy copy(DataFile("generated/edge-ace.accdb"));
    WriteVec(copy.path(), *encrypted);
    EXPECT_EQ(Take(*NewJetEngine()->OpenDatabase(copy.str(), WithPassword(f.password))), expected);
  }
}

// Page 0 of a fixture with its encryption description edited: `from` (the
// first occurrence inside the description) becomes `to`, and the length in
// front of the description follows.
Vec EditDescription(const char* file, const std::string& from, const std::string& to) {
  Vec bytes = ReadVec(DataFile(file));
  const std::size_t at = kOfficeEncryptionInfoOffset;
  const std::size_t length = bytes[at] | (bytes[at + 1] << 8);
  std::string info(bytes.begin() + at + 2, bytes.begin() + at + 2 + length);
  const std::size_t pos = info.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if (pos == std::string::npos) return bytes;
  info.replace(pos, from.size(), to);
  // The description is followed by zeros up to far beyond its end.
  std::fill(bytes.begin() + at + 2, bytes.begin() + at + 2 + std::max(length, info.size()), 0);
  std::copy(info.begin(), info.end(), bytes.begin() + at + 2);
  bytes[at] = static_cast<std::uint8_t>(info.size());
  bytes[at + 1] = static_cast<std::uint8_t>(info.size() >> 8);
  return bytes;
}

std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

const char kRc4[] = "real/ace12-office-encrypted-rc4.accdb";
const char kAgile[] = "real/ace14-office-encrypted-agile.accdb";

TEST(OfficeEncryptionHeaderTest, SchemesWeDoNotReadAreNamedNotGuessed) {
  struct Case {
    const char* what;
    Vec bytes;
    Code code;
    std::string in_message;
  };
  const std::string kVersion42 = std::string("\x04\x00\x02\x00", 4);
  const std::string kPasswordUri = "keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"";
  const Case kCases[] = {
      {"binary RC4", EditDescription(kRc4, kVersion42, std::string("\x01\x00\x01\x00", 4)),
       Code::kNotSupported, "1.1 (binary RC4"},
      {"extensible", EditDescription(kRc4, kVersion42, std::string("\x04\x00\x03\x00", 4)),
       Code::kNotSupported, "4.3 (extensible"},
      {"unknown version", EditDescription(kRc4, kVersion42, std::string("\x09\x00\x02\x00", 4)),
       Code::kNotSupported, "version 9.2"},
      {"RC2 algorithm", EditDescription(kRc4, Le32(0x6801), Le32(0x6602)), Code::kNotSupported,
       "algorithm 0x6602"},
      {"MD5 hash", EditDescription(kRc4, Le32(0x8004), Le32(0x8003)), Code::kNotSupported,
       "hash algorithm 0x8003"},
      {"certificate key encryptor",
       EditDescription(kAgile, kPasswordUri,
                       "keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\""),
       Code::kNotSupported, "certificate (http://schemas.microsoft.com/office/2006/keyEncryptor/certificate)"},
      {"DES cipher", EditDescription(kAgile, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DES\""),
       Code::kNotSupported, "cipher DES"},
      {"MD5 in agile", EditDescription(kAgile, "hashAlgorithm=\"SHA1\"", "hashAlgorithm=\"MD5\""),
       Code::kNotSupported, "hash MD5"},
      {"CFB chaining",
       EditDescription(kAgile, "ChainingModeCBC", "ChainingModeCFB"), Code::kNotSupported,
       "chaining ChainingModeCFB"},
      // Damage, not a scheme.
      {"spin count past the limit", EditDescription(kAgile, "spinCount=\"100000\"", "spinCount=\"99999999\""),
       Code::kCorruption, "spinCount"},
      {"XML cut short", EditDescription(kAgile, "</keyEncryptors></encryption>", "</keyEncryptors><encryption"),
       Code::kCorruption, "XML"},
      {"salt size", EditDescription(kRc4, Le32(0x10) + "\x78\xda", Le32(0x11) + "\x78\xda"),
       Code::kCorruption, "salt size"},
      {"length past the page", EditDescription(kRc4, "", ""), Code::kCorruption, "length"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Vec bytes = c.bytes;
    if (std::string(c.what) == "length past the page") {
      bytes[kOfficeEncryptionInfoOffset] = 0xFF;
      bytes[kOfficeEncryptionInfoOffset + 1] = 0xFF;
    }
    // The scheme is judged before the password, so no password is asked for
    // a file that cannot be read anyway.
    for (const std::optional<std::string>& password :
         {std::optional<std::string>("Test123"), std::optional<std::string>()}) {
      auto state = DatabaseState::OpenFile(std::make_unique<MemoryFile>(bytes), "mem", 
                                           WithPassword(password), /*read_only=*/true);
      ASSERT_FALSE(state.ok());
      EXPECT_EQ(state.status().code(), c.code) << state.status().message();
      EXPECT_NE(state.status().message().find(c.in_message), std::string::npos)
          << state.status().message();
    }
  }
}

}  // namespace
}  // namespace azl::jet
