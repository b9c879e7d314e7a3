// Base64 (RFC 4648, the standard alphabet with "=" padding), as the agile
// encryption descriptor of Office-encrypted files writes its salts, keys
// and verifiers.
#ifndef AZLEDIT_DBENGINE_FORMAT_BASE64_H_
#define AZLEDIT_DBENGINE_FORMAT_BASE64_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace azl::jet {

// The bytes `text` encodes. White space between the characters is passed
// over, as XML may wrap a long value; anything else outside the alphabet, a
// length that is not a whole number of 4-character groups, padding other
// than at the very end, or bits set in the padding's place give nothing.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_BASE64_H_
