/*
 * Caches, per catalog table slot, the parsed table definition and the parsed property blob,
 * sharing each one among slots that name the same thing. Definitions are keyed by their first
 * page, and definition_pages_ records which definition claims each page. Blobs are kept in kept_
 * by a PropertyKey with a user count, and property_rows_ maps each long-value row to the key that
 * owns it; Keep and ReleaseRows maintain that map. Attach must follow a Keep for the same key, and
 * a slot is detached before it is attached again, so each slot holds one reference. Properties
 * loads lazily, Refresh re-reads after writes, and Install takes what the engine just wrote.
 */
#include "dbengine/property_cache.h"

#include <cassert>
#include <utility>

namespace azl::jet {
namespace {

// What is kept of a blob's long value: where it lies. Its bytes are the
// parsed blob's (PropertyBlob::bytes()), not kept twice.
std::shared_ptr<const LongValue> WhereOnly(LongValue value) {
  // Swapping with an empty vector releases the buffer's capacity, which clear() would keep.
  std::vector<std::uint8_t>().swap(value.bytes);
  return std::make_shared<const LongValue>(std::move(value));
}

PropertyKey KeyOf(const LongValue& value) {
  if (value.header.kind == kLongValueInline) {
    const LongValuePiece& in = value.pieces.front();
    // An inline value has no first-page pointer of its own, so it is keyed by the row that holds
    // it.
    return {kLongValueInline, value.header.length, RowPointer{in.page, in.row}.Encode()};
  }
  return {value.header.kind, value.header.length, value.header.first.Encode()};
}

// The key of the blob the catalog row names, as KeyOf gives it once read.
// REQUIRES: the row's LvProp data holds a whole header.
PropertyKey KeyOf(const CatalogTable& table) {
  const LongValueHeader& h = table.properties->header;
  if (h.kind == kLongValueInline) {
    return {kLongValueInline, h.length, RowPointer{table.row.page, table.row.row}.Encode()};
  }
  return {h.kind, h.length, h.first.Encode()};
}

// The blob's long value as the catalog row names it, read from `pages`.
Result<LongValue> ReadBlobValue(PageSource& pages, const CatalogTable& row) {
  const PropertyColumnLocation& loc = *row.properties;
  // The blob's place in the page is the row's offset plus where the column begins within the row.
  return ReadLongValue(pages, loc.data, row.row.page, row.row.row, row.row.offset + loc.row_begin);
}

}  // namespace

Result<const TableDefinition*> PropertyCache::Definition(std::size_t table,
                                                         const CatalogTable& row) {
  Slot& slot = slots_[table];
  // The slot's own cache is checked first; after that comes the cache shared by every table whose
  // definition starts on the same page.
  if (slot.definition) return slot.definition.get();
  const std::uint32_t first = row.tdef_page.value();
  auto it = definitions_.find(first);
  if (it == definitions_.end()) {
    auto def = ReadTableDefinition(pages_, row.tdef_page, codec_);
    if (!def.ok()) return def.status();
    // Chains that run into one another would have every table that names
    // one read and keep the shared part again (rule 1).
    for (PageNo page : def->pages) {
      auto owner = definition_pages_.find(page.value());
      if (owner != definition_pages_.end() && owner->second != first) {
        return Corrupt(page.value(), -1, "table definition page (in the definitions of two tables)");
      }
    }
    for (PageNo page : def->pages) definition_pages_.emplace(page.value(), first);
    it = definitions_.emplace(first, std::make_shared<const TableDefinition>(std::move(*def))).first;
  }
  slot.definition = it->second;
  return slot.definition.get();
}

Status PropertyCache::Keep(const PropertyKey& key, std::shared_ptr<const LongValue> value,
                           std::shared_ptr<const PropertyBlob> blob, bool from_file) {
  const bool in_rows = value->header.kind != kLongValueInline;
  // The ownership check runs before anything is changed, so a refusal leaves kept_ and
  // property_rows_ as they were.
  if (in_rows && from_file) {
    for (const LongValuePiece& piece : value->pieces) {
      auto it = property_rows_.find(RowPointer{piece.page, piece.row}.Encode());
      if (it != property_rows_.end() && it->second != key) {
        return Corrupt(piece.page.value(), static_cast<std::int64_t>(piece.page_offset),
                       "long value row (in the property blobs of two objects)");
      }
    }
  }
  Kept& kept = kept_[key];
  // The previous value under this key may lie on other rows; its row claims are dropped before the
  // new ones are recorded.
  if (kept.value) ReleaseRows(key, *kept.value);
  if (in_rows) {
    for (const LongValuePiece& piece : value->pieces) {
      // insert_or_assign lets a value that is not checked (from Install) take over rows that
      // another key still claims.
      property_rows_.insert_or_assign(RowPointer{piece.page, piece.row}.Encode(), key);
    }
  }
  kept.value = std::move(value);
  kept.blob = std::move(blob);
  return Status::Ok();
}

void PropertyCache::ReleaseRows(const PropertyKey& key, const LongValue& value) {
  if (value.header.kind == kLongValueInline) return;
  for (const LongValuePiece& piece : value.pieces) {
    auto it = property_rows_.find(RowPointer{piece.page, piece.row}.Encode());
    // A row is only unclaimed when this key still owns it; another key may have taken it over
    // since.
    if (it != property_rows_.end() && it->second == key) property_rows_.erase(it);
  }
}

void PropertyCache::Attach(std::size_t table, const PropertyKey& key) {
  Slot& slot = slots_[table];
  // at() requires a prior Keep for this key; the slot shares the kept shared pointers, so the blob
  // stays alive while any slot holds it.
  Kept& kept = kept_.at(key);
  ++kept.users;
  slot.property_key = key;
  slot.property_value = kept.value;
  slot.properties = kept.blob;
}

void PropertyCache::Detach(std::size_t table) {
  Slot& slot = slots_[table];
  if (slot.property_key) {
    auto it = kept_.find(*slot.property_key);
    if (it != kept_.end() && --it->second.users == 0) {  // rule 3
      ReleaseRows(it->first, *it->second.value);
      kept_.erase(it);
    }
  }
  slot.property_key.reset();
  slot.property_value.reset();
  slot.properties.reset();
}

Result<const PropertyBlob*> PropertyCache::Properties(std::size_t table,
                                                      const CatalogTable& row) {
  Slot& slot = slots_[table];
  if (slot.properties_loaded) return slot.properties.get();
  if (row.properties) {
    const bool whole_header = row.properties->data.size() >= kLongValueHeaderSize;
    // When the column holds less than a full header, no key can be built; the empty key is used
    // and the blob is read again each time rather than looked up.
    const PropertyKey key = whole_header ? KeyOf(row) : PropertyKey{};
    if (!whole_header || !kept_.contains(key)) {
      auto value = ReadBlobValue(pages_, row);
      if (!value.ok()) return value.status();
      auto blob = PropertyBlob::Parse(value->bytes, codec_);
      if (!blob.ok()) return blob.status();
      AZL_RETURN_IF_ERROR(Keep(key, WhereOnly(std::move(*value)),
                               std::make_shared<const PropertyBlob>(std::move(*blob)), true));
    }
    Attach(table, key);
  }
  slot.properties_loaded = true;
  return slot.properties.get();
}

Result<const PropertyBlob*> PropertyCache::Refresh(std::size_t table, const CatalogTable& row,
                                                   PageSource& pages) {
  Slot& slot = slots_[table];
  // Without a loaded blob there is nothing to compare, so this falls back to a full reload.
  if (!slot.properties_loaded || !row.properties) {
    Invalidate(table);
    return Properties(table, row);
  }
  auto value = ReadBlobValue(pages, row);
  if (!value.ok()) return value.status();
  const PropertyKey key = KeyOf(*value);
  // Nothing moved and nothing changed (the common case in a bulk write):
  // what is kept stays as it is.
  if (slot.property_key == key && slot.property_value && slot.properties &&
      slot.property_value->pieces == value->pieces && value->bytes == slot.properties->bytes()) {
    return slot.properties.get();
  }
  // The local copy keeps the old blob alive across Detach; when only its location changed (same
  // bytes), it is reused without parsing again.
  std::shared_ptr<const PropertyBlob> blob = slot.properties;
  if (!blob || value->bytes != blob->bytes()) {
    auto parsed = PropertyBlob::Parse(value->bytes, codec_);
    if (!parsed.ok()) return parsed.status();
    blob = std::make_shared<const PropertyBlob>(std::move(*parsed));
  }
  // Detaching first releases this slot's old rows when it was the only user, so a new value that
  // reuses those rows under a new key is not flagged as shared.
  Detach(table);
  const Status kept = Keep(key, WhereOnly(std::move(*value)), blob, true);
  if (!kept.ok()) {
    // The slot is already detached; marking it unloaded makes the next Properties call read it
    // again.
    slot.properties_loaded = false;
    return kept;
  }
  Attach(table, key);
  return slot.properties.get();
}

void PropertyCache::Install(std::size_t table, LongValue value, PropertyBlob blob) {
  const PropertyKey key = KeyOf(value);
  Detach(table);
  // What was just written: rows it took were free, so there is nothing to
  // check them against (and nothing to refuse after a commit).
  const Status kept = Keep(key, WhereOnly(std::move(value)),
                           std::make_shared<const PropertyBlob>(std::move(blob)), false);
  assert(kept.ok());
  (void)kept;
  Attach(table, key);
  // A slot is marked loaded here because Install supplies the blob directly rather than reading
  // it.
  slots_[table].properties_loaded = true;
}

void PropertyCache::Invalidate(std::size_t table) {
  Detach(table);
  slots_[table].properties_loaded = false;
}

void PropertyCache::ForgetDefinition(std::size_t table) {
  // This local reference keeps the definition alive while the loop resets every slot that shares
  // it.
  const std::shared_ptr<const TableDefinition> old = slots_[table].definition;
  if (!old) return;
  for (Slot& slot : slots_) {
    if (slot.definition == old) slot.definition.reset();
  }
  const std::uint32_t first = old->page.value();
  definitions_.erase(first);
  // The pages this definition claimed are freed, so a later read of that chain is not refused as
  // shared.
  std::erase_if(definition_pages_, [first](const auto& entry) { return entry.second == first; });
}

}  // namespace azl::jet
