/*
 * Reads and edits a property blob: a signature chosen by the text codec, then chunks that each
 * start with a u32 length and a u16 type. A pool chunk lists names, each prefixed by its u16 byte
 * length. Table and column-set chunks each hold a name block followed by entries, and each entry
 * names its property by an index into the pool. Parse keeps its own copy of the bytes and records
 * offsets into it for names, sets and entries; lookups read values through those offsets. The
 * writers return new bytes, either with value bytes changed in place or rebuilt chunk by chunk
 * with a pool name, entries or whole new chunks added.
 */
#include "dbengine/format/property_blob.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

constexpr std::uint8_t kJet3Signature[4] = {'K', 'K', 'D', 0};
constexpr std::uint8_t kJet4Signature[4] = {'M', 'R', '2', 0};
constexpr std::size_t kSignatureSize = 4;

// Each block length counts its own header, so a chunk's length includes its 6 header bytes and a
// name block's length includes its 6 header bytes and the name.
constexpr std::size_t kChunkHeaderSize = 6;   // u32 length, u16 type
constexpr std::size_t kNameBlockHeader = 6;   // u32 block length, u16 name length
constexpr std::size_t kEntryHeaderSize = 8;   // u16 len, u8 ddl, u8 type, u16 name, u16 vlen

constexpr std::uint16_t kChunkPool = 0x0080;
constexpr std::uint16_t kChunkTable = 0x0000;

constexpr std::uint8_t kTypeBoolean = 0x01;
constexpr std::uint8_t kDdlFlag = 1;
// A boolean entry is its 8 header bytes and one value byte.
constexpr std::size_t kBooleanEntrySize = kEntryHeaderSize + 1;

constexpr std::string_view kAllowZeroLength = "AllowZeroLength";

const std::uint8_t* SignatureFor(const TextCodec& codec) {
  return codec.is_ucs2() ? kJet4Signature : kJet3Signature;
}

void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  std::uint8_t b[2];
  Store16(b, v);
  out.insert(out.end(), b, b + 2);
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  Store32(b, v);
  out.insert(out.end(), b, b + 4);
}

// The resulting 9 bytes are: total length 9, the DDL flag, the boolean type, the pool index of the
// name, value length 1, and the value byte.
void AppendBooleanEntry(std::vector<std::uint8_t>& out, std::uint16_t name_index, bool value) {
  Append16(out, kBooleanEntrySize);
  out.push_back(kDdlFlag);
  out.push_back(kTypeBoolean);
  Append16(out, name_index);
  Append16(out, 1);
  // Access itself writes 0x01 for Yes.
  out.push_back(value ? 0x01 : 0x00);
}

// A pool name is its encoded byte length as a u16, followed by the encoded bytes; this matches the
// form Parse reads from the pool.
std::vector<std::uint8_t> PoolName(const TextCodec& codec, std::string_view name) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> bytes = codec.Encode(name);
  Append16(out, static_cast<std::uint16_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The chunk length counts the chunk header, the name block and one boolean entry. A name that
// encodes to 8 bytes gives 6 + 6 + 8 + 9 = 29, with a name block length of 14.
void AppendColumnChunk(std::vector<std::uint8_t>& out, const TextCodec& codec,
                       std::string_view column, std::uint16_t name_index, bool value) {
  const std::vector<std::uint8_t> name = codec.Encode(column);
  const std::size_t length = kChunkHeaderSize + kNameBlockHeader + name.size() + kBooleanEntrySize;
  Append32(out, static_cast<std::uint32_t>(length));
  Append16(out, 0x0001);
  Append32(out, static_cast<std::uint32_t>(kNameBlockHeader + name.size()));
  Append16(out, static_cast<std::uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  AppendBooleanEntry(out, name_index, value);
}

// Adjusts the u32 length field stored at `at` by delta, which may be negative, wrapping in 32
// bits.
void AddToLength32(std::vector<std::uint8_t>& bytes, std::size_t at, std::ptrdiff_t delta) {
  Store32(bytes.data() + at, static_cast<std::uint32_t>(Load32(bytes.data() + at) + delta));
}

}  // namespace

Result<PropertyBlob> PropertyBlob::Parse(Bytes blob, const TextCodec& codec) {
  PropertyBlob out;
  out.codec_ = codec;
  // Every offset recorded below points into this owned copy, so the parsed blob does not depend on
  // the caller's buffer.
  out.bytes_.assign(blob.begin(), blob.end());
  const Bytes b(out.bytes_);

  // A blob shorter than the signature, an empty one included, is damage.
  if (b.size() < kSignatureSize || std::memcmp(b.data(), SignatureFor(codec), kSignatureSize) != 0) {
    return Corrupt(-1, 0, "property blob signature");
  }
  // The chunks are counted first, so the sets are not moved as they are
  // added: a blob has a set for every column.
  std::size_t chunks = 0;
  // This count includes the pool and chunks of unknown types, so it is an upper bound on the
  // number of sets. A bad length only ends the count early; the loop below is what reports it.
  for (std::size_t at = kSignatureSize; at + 4 <= b.size(); ++chunks) {
    const std::uint32_t length = Load32(b.data() + at);
    if (length < kChunkHeaderSize) break;
    at += length;
  }
  out.sets_.reserve(chunks);
  bool have_pool = false;
  std::size_t at = kSignatureSize;
  while (at < b.size()) {
    ByteReader r(b.subspan(at));
    const std::uint32_t length = r.U32();
    const std::uint16_t type = r.U16();
    // Requiring at least the 6 header bytes guarantees the loop moves forward, and the upper bound
    // keeps each chunk inside the blob.
    if (!r || length < kChunkHeaderSize || length > b.size() - at) {
      return Corrupt(-1, static_cast<std::int64_t>(at), "property blob chunk length");
    }
    const Bytes body = b.subspan(at + kChunkHeaderSize, length - kChunkHeaderSize);
    if (type == kChunkPool) {
      // Two pools would make every name index ambiguous.
      if (have_pool) return Corrupt(-1, static_cast<std::int64_t>(at), "second property name pool");
      have_pool = true;
      out.pool_offset_ = at;
      ByteReader names(body);
      // Names are numbered in pool order, and that number is the name_index entries use.
      while (names.remaining() > 0) {
        const std::uint16_t n = names.U16();
        const Bytes name = names.Span(n);
        if (!names) return Corrupt(-1, static_cast<std::int64_t>(at), "property name pool");
        out.names_.push_back(out.NameAt(static_cast<std::size_t>(name.data() - b.data()), n));
      }
    } else if (type == kChunkTable || IsColumnSet(type)) {
      Set set;
      set.chunk_offset = at;
      set.chunk_type = type;
      ByteReader r2(body);
      // The body starts with the set's name block. Its length marks where the entries begin: an
      // 8-byte name gives a block of 14, so the first entry starts at body offset 14.
      const std::uint32_t block = r2.U32();
      const std::uint16_t name_length = r2.U16();
      const Bytes name = r2.Span(name_length);
      if (!r2 || block < kNameBlockHeader + name_length || block > body.size()) {
        return Corrupt(-1, static_cast<std::int64_t>(at), "property set name");
      }
      set.name = out.NameAt(static_cast<std::size_t>(name.data() - b.data()), name_length);
      // A set's entries are the range [first_entry, end_entry) of the flat entries_ list.
      set.first_entry = out.entries_.size();
      std::size_t e = block;
      while (e < body.size()) {
        ByteReader er(body.subspan(e));
        const std::uint16_t entry_length = er.U16();
        er.Skip(1);  // DDL flag
        const std::uint8_t data_type = er.U8();
        const std::uint16_t name_index = er.U16();
        const std::uint16_t value_length = er.U16();
        // An entry's length must cover its 8-byte header and its value and must stay inside the
        // chunk. Its recorded offset is from the start of the blob, so its value starts at offset
        // + 8.
        if (!er || entry_length < kEntryHeaderSize + value_length ||
            entry_length > body.size() - e) {
          return Corrupt(-1, static_cast<std::int64_t>(at + kChunkHeaderSize + e),
                         "property entry length");
        }
        out.entries_.push_back(
            Entry{at + kChunkHeaderSize + e, name_index, data_type, value_length});
        e += entry_length;
      }
      set.end_entry = out.entries_.size();
      out.sets_.push_back(std::move(set));
    }
    // Chunks of other types are kept byte for byte and otherwise ignored.
    at += length;
  }
  // Every pool name equal to AllowZeroLength after case folding is kept, so a pool that lists the
  // name twice still matches entries that use either index.
  const std::uint32_t azl_hash = FoldedNameHash(kAllowZeroLength);
  for (std::size_t k = 0; k < out.names_.size(); ++k) {
    if (out.Matches(out.names_[k], kAllowZeroLength, azl_hash)) {
      out.azl_indexes_.push_back(static_cast<std::uint16_t>(k));
    }
  }
  // Indexes are checked only once every chunk has been read, so a set may come before the pool in
  // the blob.
  for (const Entry& entry : out.entries_) {
    if (entry.name_index >= out.names_.size()) {
      return Corrupt(-1, static_cast<std::int64_t>(entry.offset), "property name index");
    }
  }
  return out;
}

// Returns the name's place in bytes_ and its folded hash. Plain-ASCII names are hashed from the
// byte at the start of each code unit without being decoded; other names are decoded first.
PropertyBlob::Name PropertyBlob::NameAt(std::size_t offset, std::size_t size) const {
  const Bytes raw = Bytes(bytes_).subspan(offset, size);
  std::uint32_t hash;
  if (codec_.IsPlainAscii(raw)) {
    // Hashed as it stands: the ASCII bytes are the name.
    FoldedNameHasher hasher;
    for (std::size_t i = 0; i < size; i += codec_.unit_size()) {
      hasher.Add(static_cast<unsigned char>(FoldedAscii(static_cast<char>(raw[i]))));
    }
    hash = hasher.End();
  } else {
    hash = FoldedNameHash(codec_.Decode(raw));
  }
  return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size), hash};
}

// The fast path compares folded bytes unit by unit. If the lengths differ, a wanted character is
// not ASCII, or any unit differs, the comparison falls back to NamesEqual on the decoded name.
bool PropertyBlob::SameName(const Name& name, std::string_view wanted) const {
  const Bytes raw = Bytes(bytes_).subspan(name.offset, name.size);
  const std::size_t unit = codec_.unit_size();
  // ASCII against ASCII: compared as they stand.
  if (raw.size() == unit * wanted.size() && codec_.IsPlainAscii(raw)) {
    std::size_t i = 0;
    while (i < wanted.size() && static_cast<unsigned char>(wanted[i]) < 0x80 &&
           FoldedAscii(static_cast<char>(raw[i * unit])) == FoldedAscii(wanted[i])) {
      ++i;
    }
    if (i == wanted.size()) return true;
  }
  return NamesEqual(codec_.Decode(raw), wanted);
}

// Returns the first entry in the set whose name index is any AllowZeroLength index, or null if
// there is none.
const PropertyBlob::Entry* PropertyBlob::FindAllowZeroLength(const Set& set) const {
  for (const Entry& entry : EntriesOf(set)) {
    if (std::find(azl_indexes_.begin(), azl_indexes_.end(), entry.name_index) !=
        azl_indexes_.end()) {
      return &entry;
    }
  }
  return nullptr;
}

// Returns the value of the first matching entry in the first set of the column that has one. A
// 1-byte value is unsigned, so 0xFF gives 255; a 2-byte value is signed, so 0xFFFF gives -1; a
// 4-byte value is taken as an int32 bit pattern. Any other length ends the search with nullopt.
std::optional<std::int32_t> PropertyBlob::IntegerProperty(std::string_view column,
                                                          std::string_view property) const {
  const std::uint32_t hash = FoldedNameHash(column);
  const std::uint32_t property_hash = FoldedNameHash(property);
  for (const Set& set : sets_) {
    if (!IsSetOf(set, column, hash)) continue;
    for (const Entry& entry : EntriesOf(set)) {
      if (!Matches(names_[entry.name_index], property, property_hash)) continue;
      const std::uint8_t* v = &bytes_[entry.offset + kEntryHeaderSize];
      switch (entry.value_length) {
        case 1: return static_cast<std::int32_t>(v[0]);
        case 2: return static_cast<std::int32_t>(static_cast<std::int16_t>(Load16(v)));
        case 4: return static_cast<std::int32_t>(Load32(v));
        default: return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

std::optional<bool> PropertyBlob::AllowZeroLength(std::string_view column,
                                                  std::uint32_t hash) const {
  // REQUIRES: hash is FoldedNameHash(column), so callers can hash once for many lookups.
  assert(hash == FoldedNameHash(column));
  // A column may have several sets (older writers split them); they read as
  // one, the first value found winning.
  for (const Set& set : sets_) {
    if (!IsSetOf(set, column, hash)) continue;
    if (const Entry* entry = FindAllowZeroLength(set)) {
      // An empty value reads as No; otherwise any non-zero first byte reads as Yes.
      if (entry->value_length == 0) return false;
      return bytes_[entry->offset + kEntryHeaderSize] != 0;
    }
  }
  return std::nullopt;
}

// The first set of the column that holds the entry decides the result, so nullopt can come back
// even when a later set holds a changeable entry.
std::optional<std::size_t> PropertyBlob::AllowZeroLengthValueOffset(std::string_view column,
                                                                    std::uint32_t hash) const {
  for (const Set& set : sets_) {
    if (!IsSetOf(set, column, hash)) continue;
    if (const Entry* entry = FindAllowZeroLength(set)) {
      // Only the form Access writes can be changed in place.
      if (entry->type != kTypeBoolean || entry->value_length != 1) return std::nullopt;
      return entry->offset + kEntryHeaderSize;
    }
  }
  return std::nullopt;
}

PropertyBlob PropertyBlob::WithValueBytes(
    const std::vector<std::pair<std::size_t, bool>>& values) const {
  PropertyBlob out = *this;
  // Access writes 0x01 for Yes.
  for (const auto& [at, value] : values) out.bytes_.at(at) = value ? 0x01 : 0x00;
  return out;
}

std::vector<std::uint8_t> PropertyBlob::WithAllowZeroLength(std::string_view column,
                                                            bool value) const {
  return WithAllowZeroLengths({{std::string(column), value}});
}

// Each requested change takes one of three paths: a value byte flipped in place, an edit to an
// existing chunk, or a new column chunk at the end. New entries reuse the first AllowZeroLength
// pool index; if the pool has none, the name is added as index names_.size(), and only when some
// change needs it.
std::vector<std::uint8_t> PropertyBlob::WithAllowZeroLengths(
    const std::vector<std::pair<std::string, bool>>& changes) const {
  // Per chunk, what changes in it: entries appended to a column's set, or an
  // entry in an unusual form replaced by the standard one.
  struct ChunkEdit {
    std::vector<std::uint8_t> appended;
    std::size_t replace_offset = 0;  // of the entry replaced; 0 = none
    std::vector<std::uint8_t> replacement;
  };
  std::map<std::size_t, ChunkEdit> edits;  // by chunk offset
  std::vector<std::pair<std::size_t, bool>> in_place;
  std::vector<std::pair<std::string, bool>> new_sets;

  std::optional<std::uint16_t> name_index;
  if (!azl_indexes_.empty()) name_index = azl_indexes_.front();
  bool pool_grows = false;
  auto index = [&]() {
    if (!name_index) {
      // Appending to the pool keeps every existing index valid.
      name_index = static_cast<std::uint16_t>(names_.size());
      pool_grows = true;
    }
    return *name_index;
  };

  for (const auto& [column, value] : changes) {
    // The column's first set holding an AllowZeroLength entry, else its
    // first set. An entry in the form Access writes is changed in place; one
    // in an unusual form is replaced by the standard entry.
    const Set* target = nullptr;
    const Entry* stored = nullptr;
    const std::uint32_t hash = FoldedNameHash(column);
    for (const Set& set : sets_) {
      if (!IsSetOf(set, column, hash)) continue;
      if (target == nullptr) target = &set;
      if (const Entry* entry = FindAllowZeroLength(set)) {
        target = &set;
        stored = entry;
        break;
      }
    }
    if (stored != nullptr && stored->type == kTypeBoolean && stored->value_length == 1) {
      in_place.emplace_back(stored->offset + kEntryHeaderSize, value);
      continue;
    }
    const Entry* odd_entry = stored;
    if (target == nullptr) {
      new_sets.emplace_back(column, value);
      continue;
    }
    // std::map keys the edits by chunk offset, so several columns sharing a chunk collect into one
    // edit.
    ChunkEdit& edit = edits[target->chunk_offset];
    if (odd_entry != nullptr) {
      edit.replace_offset = odd_entry->offset;
      // If more than one change replaces the same entry, the last replacement is the one kept.
      edit.replacement.clear();
      AppendBooleanEntry(edit.replacement, index(), value);
    } else {
      AppendBooleanEntry(edit.appended, index(), value);
    }
  }
  // New column chunks refer to the name by index, so they need it even if no other change asked
  // for it.
  if (!new_sets.empty()) index();

  std::vector<std::uint8_t> pool_addition;
  if (pool_grows) pool_addition = PoolName(codec_, kAllowZeroLength);
  std::vector<std::uint8_t> out;
  // Room for every change: an entry, or a new set with its name.
  std::size_t growth = pool_addition.size() + kChunkHeaderSize;
  // This growth figure only sizes the reservation; the writes below do not depend on it.
  for (const auto& [column, value] : changes) growth += 64 + 4 * column.size();
  out.reserve(bytes_.size() + growth);
  out.insert(out.end(), bytes_.begin(), bytes_.begin() + kSignatureSize);
  // Chunks start after the 4-byte signature, so offset 0 can mean there is no pool.
  const bool have_pool = pool_offset_ != 0;  // a pool is never at offset 0
  if (!have_pool && pool_grows) {
    // A blob without a pool gets one first, as Access places it.
    Append32(out, static_cast<std::uint32_t>(kChunkHeaderSize + pool_addition.size()));
    Append16(out, kChunkPool);
    out.insert(out.end(), pool_addition.begin(), pool_addition.end());
  }
  // In-place changes are made on a copy of the original bytes first, so the
  // chunk copies below carry them.
  std::vector<std::uint8_t> base = bytes_;
  for (const auto& [at, value] : in_place) base[at] = value ? 0x01 : 0x00;

  std::size_t at = kSignatureSize;
  // The walk follows the chunk lengths Parse already checked. chunk_start marks where the copied
  // length field lands, so AddToLength32 patches the copy and not the original.
  while (at < base.size()) {
    const std::uint32_t length = Load32(base.data() + at);
    const std::size_t chunk_start = out.size();
    auto edit = edits.find(at);
    // The new name goes at the end of the pool, which gives it index names_.size(), the index the
    // lambda handed out.
    if (have_pool && at == pool_offset_) {
      out.insert(out.end(), base.begin() + at, base.begin() + at + length);
      out.insert(out.end(), pool_addition.begin(), pool_addition.end());
      AddToLength32(out, chunk_start, static_cast<std::ptrdiff_t>(pool_addition.size()));
    } else if (edit != edits.end()) {
      const ChunkEdit& e = edit->second;
      std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(e.appended.size());
      // The old entry's own u16 length tells how much to skip. Replacing a 12-byte entry with the
      // 9-byte standard one gives a delta of -3, plus any appended bytes.
      if (e.replace_offset != 0) {
        const std::size_t old_length = Load16(base.data() + e.replace_offset);
        out.insert(out.end(), base.begin() + at, base.begin() + e.replace_offset);
        out.insert(out.end(), e.replacement.begin(), e.replacement.end());
        out.insert(out.end(), base.begin() + e.replace_offset + old_length,
                   base.begin() + at + length);
        delta += static_cast<std::ptrdiff_t>(e.replacement.size()) -
                 static_cast<std::ptrdiff_t>(old_length);
      } else {
        out.insert(out.end(), base.begin() + at, base.begin() + at + length);
      }
      // Appended entries land after the chunk's existing entries; Parse reads a set's entries up
      // to the end of its chunk, so they become part of that set.
      out.insert(out.end(), e.appended.begin(), e.appended.end());
      AddToLength32(out, chunk_start, delta);
    } else {
      out.insert(out.end(), base.begin() + at, base.begin() + at + length);
    }
    at += length;
  }
  // Columns with no set get a chunk each, after every original chunk, all using the index settled
  // above.
  for (const auto& [column, value] : new_sets) {
    AppendColumnChunk(out, codec_, column, *name_index, value);
  }
  return out;
}

std::vector<std::uint8_t> PropertyBlob::NewWithAllowZeroLengths(
    const TextCodec& codec, const std::vector<std::pair<std::string, bool>>& changes) {
  // The blob starts with a pool holding only AllowZeroLength, so every column chunk refers to it
  // as index 0.
  std::vector<std::uint8_t> out(SignatureFor(codec), SignatureFor(codec) + kSignatureSize);
  const std::vector<std::uint8_t> pool = PoolName(codec, kAllowZeroLength);
  Append32(out, static_cast<std::uint32_t>(kChunkHeaderSize + pool.size()));
  Append16(out, kChunkPool);
  out.insert(out.end(), pool.begin(), pool.end());
  for (const auto& [column, value] : changes) {
    AppendColumnChunk(out, codec, column, 0, value);
  }
  return out;
}

}  // namespace azl::jet
