// Little-endian fixed-width integers, read and written a byte at a time.
//
// Every integer in a Jet file is little-endian. These helpers never cast a
// struct over page bytes and never depend on the host's byte order.
// REQUIRES: the caller has checked that the bytes are there; bounds-checked
// reading of untrusted bytes goes through ByteReader.
#ifndef AZLEDIT_DBENGINE_BASE_CODING_H_
#define AZLEDIT_DBENGINE_BASE_CODING_H_

#include <cstddef>
#include <cstdint>

namespace azl::jet {

inline std::uint8_t Load8(const std::uint8_t* p) { return p[0]; }

inline std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Load24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}

inline std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void Store8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }

inline void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Store24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}

inline void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_BASE_CODING_H_
