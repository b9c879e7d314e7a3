// Page 0: which format a file is in, and the few header facts we need.
//
//   OFFSET  SIZE       MEANING
//   0x00    4          00 01 00 00
//   0x04    16         engine name: "Standard Jet DB", "Standard ACE DB"
//                      ("MSISAM Database" is an always-encrypted variant)
//   0x14    1          version: 0x00 Jet 3, 0x01 Jet 4, 0x02/0x03/0x05/0x06 ACE
//   0x18    126 / 128  masked region (Jet 3 / Jet 4 and ACE): XOR-ed with the
//                      RC4 key stream of C7 DA 39 6B. Inside it:
//   0x3C    2            database code page (decides Jet 3 text)
//   0x3E    4            page-encoding key; 0 = pages are stored plainly
//   0x42    20 / 40      database password (Jet 3: bytes; Jet 4: UTF-16LE,
//                        each byte also XOR-ed with the creation date, below)
//   0x72    8            Jet 4: creation date (double, days since 1899-12-30)
//
// A Jet 3 or Jet 4 file with a non-zero key has RC4-encoded pages, which we
// read (PageFile decodes them). An ACE file with a non-zero key uses Office
// document encryption instead, described at 0x299 (office_crypto.h); its
// password field at 0x42 holds no password. "MSISAM Database" is refused.
//
// The page-0 commit-byte areas (0x600.. in Jet 3, 0xE00.. in Jet 4) are
// neither read nor written.
#ifndef AZLEDIT_DBENGINE_FORMAT_DB_HEADER_H_
#define AZLEDIT_DBENGINE_FORMAT_DB_HEADER_H_

#include <cstdint>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/base/status.h"

namespace azl::jet {

// How many bytes of page 0 ParseDbHeader needs (the smallest page size).
inline constexpr std::size_t kDbHeaderBytes = 2048;

struct DbHeader {
  const FormatLayout* layout = nullptr;
  std::uint8_t version_byte = 0;
  std::uint16_t code_page = 0;
  std::uint32_t page_key = 0;  // 0 = pages not encoded
  // An ACE file with a non-zero key: its pages are Office-encrypted, not
  // Jet RC4-encoded, and the password is the encryption's.
  bool office_encrypted = false;
  double creation_date = 0;    // Jet 4 / ACE only
  // The database password as stored (Jet 3: code-page bytes; Jet 4:
  // UTF-16LE), cut at its first NUL; empty = no password.
  std::vector<std::uint8_t> password;

  bool has_password() const { return !password.empty(); }
};

// Reads page 0. Fails with kCorruption for a file that is not an Access
// database (wrong page type or engine name, or a version we do not know),
// and with kNotSupported for "MSISAM Database".
// REQUIRES: page0 holds at least kDbHeaderBytes bytes (fewer is kCorruption).
Result<DbHeader> ParseDbHeader(Bytes page0);

// The 4-byte RC4 key of an encoded page: the header key XOR the page number,
// little-endian.
std::uint32_t PageKey(std::uint32_t header_key, std::uint32_t page_number);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_DB_HEADER_H_
