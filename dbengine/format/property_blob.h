// The property blob of a table (the catalog's LvProp value).
//
// Layout (Jet 3 signature "KKD\0", Jet 4/ACE "MR2\0"), then chunks that tile
// the rest of the blob exactly:
//
//   OFFSET SIZE  MEANING (chunk)
//   0      4     chunk length, these 6 header bytes included
//   4      2     type: 0x0080 name pool, 0x0000 the table's own properties,
//                0x0001 (and 0x0002) the properties of one column
//   6      n-6   body
//
// The name pool's body is a list of (u16 byte length, name); a property
// names itself by its index in that list. A property set's body is a name
// block (u32 block length incl. itself, u16 name length, name) and then
// entries (u16 entry length incl. 8 header bytes, u8 DDL flag, u8 data type,
// u16 name index, u16 value length, value).
//
// AllowZeroLength is a boolean entry (type 0x01, one value byte, non-zero =
// true) in the set named after the column. A column without that entry, or
// without a set, or a table without a blob, has the property "not stored":
// it reads false, and nothing is enforced. That is why the writer adds the
// entry when asked instead of reporting it missing.
//
// Parsing proves only that no damage was found; a blob that parses may still
// say things Access would not.
#ifndef AZLEDIT_DBENGINE_FORMAT_PROPERTY_BLOB_H_
#define AZLEDIT_DBENGINE_FORMAT_PROPERTY_BLOB_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"
#include "dbengine/format/text.h"

namespace azl::jet {

class PropertyBlob {
 public:
  // Parses the whole blob. Fails unless the signature matches the codec's
  // version (KKD for code pages, MR2 for UTF-16), the chunk lengths tile the
  // blob exactly, entries stay inside their chunk and every name index is
  // inside the pool.
  static Result<PropertyBlob> Parse(Bytes blob, const TextCodec& codec);

  // The column's stored AllowZeroLength, or nothing when it is not stored.
  // Columns are matched case-insensitively; of several sets for one column
  // the first is used.
  std::optional<bool> AllowZeroLength(std::string_view column) const {
    return AllowZeroLength(column, FoldedNameHash(column));
  }
  // The same, for a caller that keeps the name's hash.
  // REQUIRES: column_hash == FoldedNameHash(column).
  std::optional<bool> AllowZeroLength(std::string_view column, std::uint32_t column_hash) const;

  // The offset in the blob of the column's AllowZeroLength value byte, when
  // the property is stored: changing it there is a same-size edit.
  std::optional<std::size_t> AllowZeroLengthValueOffset(std::string_view column) const {
    return AllowZeroLengthValueOffset(column, FoldedNameHash(column));
  }
  std::optional<std::size_t> AllowZeroLengthValueOffset(std::string_view column,
                                                         std::uint32_t column_hash) const;

  // A column's integer property (a 1-, 2- or 4-byte value, read as signed
  // except the 1-byte one), or nothing when it is not stored or has another
  // size. Matched like AllowZeroLength.
  std::optional<std::int32_t> IntegerProperty(std::string_view column,
                                              std::string_view property) const;

  // The blob with the column's AllowZeroLength set to value, everything else
  // byte-identical: the value byte changed in place when stored; otherwise
  // the name appended to the pool if missing and a 9-byte entry
  // (DDL flag 1, boolean) appended to the column's set, or a new set
  // appended for the column.
  std::vector<std::uint8_t> WithAllowZeroLength(std::string_view column, bool value) const;

  // The blob with AllowZeroLength value bytes changed where they stand, as
  // WithAllowZeroLengths changes stored values, already parsed: a value byte
  // is no part of the blob's structure.
  // REQUIRES: every offset is an AllowZeroLengthValueOffset of this blob.
  PropertyBlob WithValueBytes(const std::vector<std::pair<std::size_t, bool>>& values) const;

  // The same for several columns at once, in one pass. Each column appears
  // at most once in `changes`.
  std::vector<std::uint8_t> WithAllowZeroLengths(
      const std::vector<std::pair<std::string, bool>>& changes) const;

  // A new blob holding only these columns' AllowZeroLength, for a table
  // that has none: the name pool, then one set per column in the order
  // given. Each column appears at most once in `changes`.
  static std::vector<std::uint8_t> NewWithAllowZeroLengths(
      const TextCodec& codec, const std::vector<std::pair<std::string, bool>>& changes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  struct Entry {
    std::size_t offset;        // of the entry in the blob
    std::uint16_t name_index;
    std::uint8_t type;
    std::uint16_t value_length;
  };
  // A name as the blob stores it. Names are decoded only where a lookup's
  // hash matches: a blob has dozens of them and a database thousands of
  // blobs, and a lookup wants one.
  struct Name {
    std::uint32_t offset = 0;  // of its bytes in the blob
    std::uint32_t size = 0;
    std::uint32_t hash = 0;    // FoldedNameHash of the decoded name
  };
  struct Set {
    std::size_t chunk_offset;  // of the chunk in the blob
    std::uint16_t chunk_type;
    Name name;                 // empty for the table's own set
    std::size_t first_entry;   // its entries: entries_[first_entry, end_entry)
    std::size_t end_entry;
  };

  PropertyBlob() = default;
  Name NameAt(std::size_t offset, std::size_t size) const;
  // Whether the stored name is `wanted`, whose FoldedNameHash is `hash`: the
  // hash settles nearly every name without comparing it.
  bool Matches(const Name& name, std::string_view wanted, std::uint32_t hash) const {
    return name.hash == hash && SameName(name, wanted);
  }
  bool SameName(const Name& name, std::string_view wanted) const;
  // 0x0002 appears in replicated files and reads like 0x0001.
  static bool IsColumnSet(std::uint16_t chunk_type) {
    return chunk_type == 0x0001 || chunk_type == 0x0002;
  }
  // Whether the set is a column set for `column`, whose hash is `hash`.
  bool IsSetOf(const Set& set, std::string_view column, std::uint32_t hash) const {
    return Matches(set.name, column, hash) && IsColumnSet(set.chunk_type);
  }
  const Entry* FindAllowZeroLength(const Set& set) const;
  std::span<const Entry> EntriesOf(const Set& set) const {
    return std::span<const Entry>(entries_).subspan(set.first_entry,
                                                    set.end_entry - set.first_entry);
  }

  TextCodec codec_ = TextCodec::Ucs2();
  std::vector<std::uint8_t> bytes_;
  std::size_t pool_offset_ = 0;  // of the name-pool chunk
  std::vector<Name> names_;      // the pool
  // Pool indexes whose name is AllowZeroLength (normally one).
  std::vector<std::uint16_t> azl_indexes_;
  std::vector<Set> sets_;
  // Every set's entries, in blob order: one allocation for them all.
  std::vector<Entry> entries_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_PROPERTY_BLOB_H_
