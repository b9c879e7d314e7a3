// The crypto interface against published known answers (FIPS 180 for the
// digests, FIPS 197 and SP 800-38A for AES). The same suite runs on each
// implementation: libcrypto in the Linux build, bcrypt.dll under Wine in
// the Windows one.
#include "dbengine/format/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace azl::jet::crypto {
namespace {

using Vec = std::vector<std::uint8_t>;

// Reads each pair of hex digits as one byte; a trailing odd digit is dropped, and empty input
// gives an empty vector.
Vec FromHex(std::string_view hex) {
  Vec out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Views the characters as bytes without copying; every use here views string literals or slices of
// them, which outlive the view.
Bytes Text(std::string_view s) { return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

// 56 bytes: with the 0x80 byte and the 8-byte length that makes 65, so SHA-1 and SHA-256 pad it to
// two 64-byte blocks.
constexpr std::string_view kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct DigestCase {
  HashAlgorithm algorithm;
  std::string_view message;
  const char* digest;
};

// The hex strings are the expected digests; DigestInPlaceTest reads index 7, SHA-512 of "abc", by
// position.
const DigestCase kDigests[] = {
    {HashAlgorithm::kSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {HashAlgorithm::kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {HashAlgorithm::kSha1, kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {HashAlgorithm::kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {HashAlgorithm::kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {HashAlgorithm::kSha256, kTwoBlocks,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {HashAlgorithm::kSha384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
     "8086072ba1e7cc2358baeca134c825a7"},
    {HashAlgorithm::kSha512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
};

class DigestTest : public ::testing::TestWithParam<DigestCase> {};

// Whole, in parts (an empty one among them), and a second time on the same
// Hasher: a spun key digests thousands of times on one.
TEST_P(DigestTest, MatchesTheKnownAnswerWholeInPartsAndAgain) {
  const DigestCase& c = GetParam();
  auto hasher = Hasher::Create(c.algorithm);
  ASSERT_TRUE(hasher.ok()) << hasher.status().message();
  const Vec expected = FromHex(c.digest);
  ASSERT_EQ((*hasher)->digest_size(), expected.size());

  Vec whole(expected.size());
  ASSERT_TRUE((*hasher)->Digest({Text(c.message)}, whole).ok());
  EXPECT_EQ(whole, expected);

  // Cuts at a third. For the 56-byte message the parts are 18, 0 and 38 bytes; for "" all three
  // parts are empty.
  const std::size_t cut = c.message.size() / 3;
  Vec parts(expected.size());
  ASSERT_TRUE((*hasher)->Digest({Text(c.message.substr(0, cut)), Text(""),
                                 Text(c.message.substr(cut))}, parts).ok());
  EXPECT_EQ(parts, expected);

  // A third digest on the same Hasher, checking that nothing from the earlier two carries over.
  Vec again(expected.size());
  ASSERT_TRUE((*hasher)->Digest({Text(c.message)}, again).ok());
  EXPECT_EQ(again, expected);
}

INSTANTIATE_TEST_SUITE_P(Fips180, DigestTest, ::testing::ValuesIn(kDigests));

// A spun key hashes its own last digest into its place.
TEST(DigestInPlaceTest, OutputMayBeOneOfTheParts) {
  auto hasher = Hasher::Create(HashAlgorithm::kSha512);
  ASSERT_TRUE(hasher.ok());
  // d starts as a 64-byte SHA-512 digest, so it matches digest_size() as out.
  Vec d = FromHex(kDigests[7].digest);
  const Vec counter = {1, 0, 0, 0};
  Vec separate(64);
  ASSERT_TRUE((*hasher)->Digest({counter, d}, separate).ok());
  // Here out is the same memory as the second part; the result must equal the digest written to
  // separate memory.
  ASSERT_TRUE((*hasher)->Digest({counter, d}, d).ok());
  EXPECT_EQ(d, separate);
  // Confirms that the in-place call really replaced d.
  EXPECT_NE(d, FromHex(kDigests[7].digest));
}

const char kFips197Plain[] = "00112233445566778899aabbccddeeff";

struct AesEcbCase {
  const char* key;
  const char* cipher;
};

class AesEcbTest : public ::testing::TestWithParam<AesEcbCase> {};

TEST_P(AesEcbTest, EncryptsToTheKnownAnswerAndBack) {
  const Vec key = FromHex(GetParam().key);
  Vec data = FromHex(kFips197Plain);
  // ECB takes an empty IV; the same key, decrypting in place, must give the FIPS 197 plaintext
  // back.
  ASSERT_TRUE(Aes(AesMode::kEcb, Direction::kEncrypt, key, {}, data).ok());
  EXPECT_EQ(data, FromHex(GetParam().cipher));
  ASSERT_TRUE(Aes(AesMode::kEcb, Direction::kDecrypt, key, {}, data).ok());
  EXPECT_EQ(data, FromHex(kFips197Plain));
}

// One case per key size, 16, 24 and 32 bytes, all over the same plaintext block.
INSTANTIATE_TEST_SUITE_P(
    Fips197, AesEcbTest,
    ::testing::Values(
        AesEcbCase{"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        AesEcbCase{"000102030405060708090a0b0c0d0e0f1011121314151617",
                   "dda97ca4864cdfe06eaf70a0ec0d7191"},
        AesEcbCase{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                   "8ea2b7ca516745bfeafc49904b496089"}));

// Four chained blocks; the caller's IV is left as it was (the libraries
// advance the one they hold).
TEST(AesCbcTest, EncryptsFourChainedBlocksToTheKnownAnswerAndBack) {
  const Vec key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const Vec iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const Vec plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const Vec cipher = FromHex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  // data is a copy, so plain survives for the final comparison.
  Vec data = plain;
  ASSERT_TRUE(Aes(AesMode::kCbc, Direction::kEncrypt, key, iv, data).ok());
  EXPECT_EQ(data, cipher);
  EXPECT_EQ(iv, FromHex("000102030405060708090a0b0c0d0e0f"));
  // Decryption starts from the same IV, so it must undo the four-block chain exactly.
  ASSERT_TRUE(Aes(AesMode::kCbc, Direction::kDecrypt, key, iv, data).ok());
  EXPECT_EQ(data, plain);
}

// Each case breaks one rule of Aes; the call must fail with kInvalidArgument and leave the 0x5A
// filler untouched.
TEST(AesTest, RefusesWhatItCannotRunAndLeavesTheDataAlone) {
  const Vec key16(16, 7), key15(15, 7), iv(16, 1);
  const struct {
    AesMode mode;
    Bytes key;
    Bytes iv;
    std::size_t size;
    const char* fault;
  } kCases[] = {
      {AesMode::kEcb, key15, {}, 16, "a 15-byte key"},
      {AesMode::kEcb, key16, {}, 17, "part of a block"},
      {AesMode::kCbc, key16, {}, 16, "CBC without an IV"},
      {AesMode::kCbc, key16, Bytes(iv).first(8), 16, "CBC with a short IV"},
      {AesMode::kEcb, key16, iv, 16, "ECB with an IV"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    // Fresh data for each case, so a change made by one case cannot show up in the next.
    Vec data(c.size, 0x5A);
    const Status s = Aes(c.mode, Direction::kEncrypt, c.key, c.iv, data);
    EXPECT_EQ(s.code(), Code::kInvalidArgument);
    EXPECT_EQ(data, Vec(c.size, 0x5A));
  }
}

}  // namespace
}  // namespace azl::jet::crypto
