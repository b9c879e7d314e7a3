// What the Office encryption schemes derive from a password: bytes kept
// secret (wiped before their memory is given back), the digests that make
// them, and the comparison of a verifier's hash. Shared by the CryptoAPI
// and agile schemes (office_cryptoapi.cpp, office_agile.cpp).
#ifndef AZLEDIT_DBENGINE_FORMAT_OFFICE_KEY_H_
#define AZLEDIT_DBENGINE_FORMAT_OFFICE_KEY_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/coding.h"
#include "dbengine/base/status.h"
#include "dbengine/format/crypto.h"

namespace azl::jet::office {

using crypto::HashAlgorithm;

// Bytes derived from the password. They are overwritten before their memory
// is given back, and never grow in place (a grown vector would leave a copy
// behind).
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::size_t n) : bytes_(n) {}
  explicit Secret(Bytes b) : bytes_(b.begin(), b.end()) {}
  ~Secret() { Wipe(); }
  Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  Secret& operator=(Secret&& other) noexcept {
    Wipe();
    bytes_ = std::move(other.bytes_);
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  Bytes view() const { return Bytes(bytes_); }
  std::span<std::uint8_t> span() { return std::span<std::uint8_t>(bytes_); }

  // The first n bytes, padded with `pad` where there are fewer.
  Secret Fixed(std::size_t n, std::uint8_t pad) const {
    Secret out(n);
    std::fill(out.bytes_.begin(), out.bytes_.end(), pad);
    std::copy_n(bytes_.begin(), std::min(n, bytes_.size()), out.bytes_.begin());
    return out;
  }

 private:
  void Wipe() { crypto::Wipe(bytes_); }
  std::vector<std::uint8_t> bytes_;
};

inline std::array<std::uint8_t, 4> BlockBytes(std::uint32_t v) {
  std::array<std::uint8_t, 4> b;
  Store32(b.data(), v);
  return b;
}

// One scheme's digests, each into a Secret of the digest's size.
class Hasher {
 public:
  static Result<Hasher> Create(HashAlgorithm algorithm) {
    auto made = crypto::Hasher::Create(algorithm);
    if (!made.ok()) return made.status();
    return Hasher(std::move(*made));
  }

  std::size_t size() const { return hasher_->digest_size(); }

  // out = hash of the parts, one after the other. out may be one of them
  // (a spun key hashes its own digest), so it is replaced only after the
  // parts have been read.
  Status Hash(std::initializer_list<Bytes> parts, Secret& out) {
    if (out.size() == size()) return hasher_->Digest(parts, out.span());
    Secret fresh(size());
    AZL_RETURN_IF_ERROR(hasher_->Digest(parts, fresh.span()));
    out = std::move(fresh);
    return Status::Ok();
  }

  // hash(salt + password), then `spins` times hash(i as u32 + previous).
  Status Spun(Bytes salt, Bytes password, std::uint32_t spins, Secret& out) {
    AZL_RETURN_IF_ERROR(Hash({salt, password}, out));
    for (std::uint32_t i = 0; i < spins; ++i) {
      const auto counter = BlockBytes(i);
      AZL_RETURN_IF_ERROR(Hash({counter, out.view()}, out));
    }
    return Status::Ok();
  }

 private:
  explicit Hasher(std::unique_ptr<crypto::Hasher> hasher) : hasher_(std::move(hasher)) {}
  std::unique_ptr<crypto::Hasher> hasher_;
};

// Compares the verifier's hash with the hash it should have, in time that
// does not depend on where they first differ.
bool SameHash(Bytes expected, Bytes got, std::size_t n);

}  // namespace azl::jet::office

#endif  // AZLEDIT_DBENGINE_FORMAT_OFFICE_KEY_H_
