/*
 * Pages of a database file, read and written whole through a cache of plain page images. A read
 * records a digest of the stored bytes, undoes the header-key RC4, then the optional PageCipher,
 * and caches the result. A write does these steps in reverse order, records the new digest and
 * caches the plain image. MatchesDisk uses the recorded digests to tell whether another program
 * changed the file. A file ending in a partial page can still be read but refuses every write.
 */
#include "dbengine/format/page_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/rc4.h"

namespace azl::jet {

std::string ToString(PageNo page) {
  return page.is_none() ? std::string("none") : std::to_string(page.value());
}

Result<std::unique_ptr<PageFile>> PageFile::Open(std::unique_ptr<File> file,
                                                 const DbHeader& header,
                                                 std::size_t cache_pages,
                                                 std::unique_ptr<PageCipher> cipher) {
  // With 4096-byte pages, a file of 12388 bytes gives 3 pages and 100 partial bytes, and the
  // partial bytes are kept for the size check in MatchesDisk.
  const std::uint64_t size = file->Size();
  const std::size_t page_size = header.layout->page_size;
  const std::uint64_t pages = size / page_size;
  // Row pointers hold 24-bit page numbers; a bigger file is not one of ours.
  if (pages < 3 || pages > 0xFFFFFF) {
    return Corrupt(-1, static_cast<std::int64_t>(size), "file size");
  }
  // A cache size of 0 becomes 1, so Remember always keeps at least the latest page.
  std::unique_ptr<PageFile> pf(new PageFile(std::move(file), header,
                                            static_cast<std::uint32_t>(pages),
                                            size % page_size, cache_pages == 0 ? 1 : cache_pages,
                                            std::move(cipher)));
  // Cheap check that also catches encodings we do not know: page 1 is the
  // global usage map's data page and page 2 the catalog's definition.
  auto p1 = pf->ReadTyped(PageNo(1), kPageData, "first data page");
  // Open fails unless both pages decode to their expected types, so a wrong key shows up here
  // rather than on a later read.
  if (!p1.ok()) return p1.status();
  auto p2 = pf->ReadTyped(PageNo(2), kPageTableDef, "catalog definition page");
  if (!p2.ok()) return p2.status();
  return pf;
}

// RC4 is its own inverse, so this both decodes a read page and encodes a written one. A zero key
// or page 0 leaves the bytes as they are.
void PageFile::Encode(std::uint32_t page, std::span<std::uint8_t> image) const {
  if (page_key_ == 0 || page == 0) return;
  std::array<std::uint8_t, 4> key;
  Store32(key.data(), PageKey(page_key_, page));
  Rc4Apply(key, image);
}

namespace {

// A digest of a page's stored bytes, eight at a time: it only has to tell
// a page another program rewrote from the one we read.
std::uint64_t Digest(std::span<const std::uint8_t> bytes) {
  // Not a cryptographic hash; its values are only ever compared with one another. The length is
  // mixed in first, and a tail of fewer than 8 bytes is folded in one byte at a time.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ (w * 0xC2B2AE3D27D4EB4Full)) * 0x9FB21C651E98DF25ull;
    h ^= h >> 29;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

// The first sight of a page records its digest. A later, different digest replaces it when the
// bytes come from our own write, and marks the file as changed underneath when they come from a
// read.
void PageFile::Witness(std::uint32_t page, std::span<const std::uint8_t> stored, bool written) {
  const std::uint64_t digest = Digest(stored);
  auto [it, inserted] = witnessed_.try_emplace(page, digest);
  if (inserted || it->second == digest) return;
  if (written) {
    it->second = digest;
  } else {
    changed_underneath_ = true;
  }
}

// Rereads every witnessed page, so its cost grows with the number of pages touched. A read error
// is returned as an error, not as false.
Result<bool> PageFile::MatchesDisk() {
  if (changed_underneath_) return false;
  const std::uint64_t expected =
      static_cast<std::uint64_t>(page_count_) * page_size() + partial_page_bytes_;
  if (file_->Size() != expected) return false;
  std::vector<std::uint8_t> stored(page_size());
  for (const auto& [page, digest] : witnessed_) {
    const Status read = file_->ReadAt(static_cast<std::uint64_t>(page) * page_size(), stored);
    if (!read.ok()) return read;
    if (Digest(stored) != digest) return false;
  }
  return true;
}

// Replacing a cached page keeps its place in the queue, so eviction is oldest-inserted first, not
// least recently used.
void PageFile::Remember(std::uint32_t page, PageRef image) {
  auto [it, inserted] = cache_.insert_or_assign(page, std::move(image));
  if (!inserted) return;
  cache_order_.push_back(page);
  while (cache_order_.size() > cache_capacity_) {
    cache_.erase(cache_order_.front());
    cache_order_.pop_front();
  }
}

Result<PageRef> PageFile::Read(PageNo page) {
  if (page.is_none() || page.value() >= page_count_) {
    return Corrupt(page.is_none() ? -1 : page.value(), -1,
                   "page number (past the end of the file)");
  }
  // A cache hit returns the shared image without reading the disk or witnessing again.
  if (auto it = cache_.find(page.value()); it != cache_.end()) return it->second;
  auto image = std::make_shared<PageImage>(page_size());
  AZL_RETURN_IF_ERROR(file_->ReadAt(static_cast<std::uint64_t>(page.value()) * page_size(),
                                    *image));
  // The digest covers the bytes as they are stored, because MatchesDisk rereads them raw.
  Witness(page.value(), *image, /*written=*/false);
  Encode(page.value(), *image);
  if (cipher_ != nullptr && page.value() != 0) {
    AZL_RETURN_IF_ERROR(cipher_->Decrypt(page.value(), *image));
  }
  PageRef ref = std::move(image);
  Remember(page.value(), ref);
  return ref;
}

bool PageFile::IsHole(PageNo page) {
  if (page.is_none() || page.value() >= page_count_) return false;
  return file_->IsHole(static_cast<std::uint64_t>(page.value()) * page_size(), page_size());
}

// Byte 0 must be the expected page type and byte 1 must be 0x01.
Result<PageRef> PageSource::ReadTyped(PageNo page, std::uint8_t type, const char* what) {
  auto r = Read(page);
  if (!r.ok()) return r;
  const PageImage& p = **r;
  if (p[0] != type || p[1] != 0x01) return Corrupt(page.value(), 0, what);
  return r;
}

Status PageFile::CheckWholePages() const {
  if (partial_page_bytes_ == 0) return Status::Ok();
  return Status::Error(
      Code::kCannotChange,
      "the file ends in " + std::to_string(partial_page_bytes_) +
          " bytes that are not a whole page (as a write that failed part-way leaves them); "
          "it reads as before, but takes no change until it is repaired (Compact and Repair "
          "in Access)");
}

Status PageFile::CheckWrite(PageNo page, std::size_t size) const {
  // A page equal to page_count_ is allowed, which appends one page. Page 0 is refused, so the
  // header is never written through this path.
  if (page.is_none() || page.value() > page_count_ || page.value() == 0 || size != page_size()) {
    return Status::Error(Code::kInvalidArgument, "write of page " + ToString(page) + " refused");
  }
  return CheckWholePages();
}

Status PageFile::WriteStored(PageNo first, std::span<const Bytes> stored) {
  const std::uint64_t at = static_cast<std::uint64_t>(first.value()) * page_size();
  // end is one past the last page of the run. For example, first 10 with 3 pages gives 13.
  const std::uint64_t end = first.value() + static_cast<std::uint64_t>(stored.size());
  const Status s =
      stored.size() == 1 ? file_->WriteAt(at, stored[0]) : file_->WriteGatheredAt(at, stored);
  if (!s.ok()) {
    // A file-size limit or a full disk may have let part of a new page in.
    // Nothing refers to an appended page yet, so cutting it off loses nothing.
    if (end > page_count_) {
      // Only the part past the old page count is cut off.
      const std::uint64_t whole = static_cast<std::uint64_t>(page_count_) * page_size();
      if (Status cut = file_->Truncate(whole); !cut.ok()) {
        return Status::Error(s.code(), s.message() + "; cutting the file back to " +
                                           std::to_string(page_count_) +
                                           " whole pages failed too (" + cut.message() + ")");
      }
    }
    return s;
  }
  // The page count grows only when the run reached past the old end.
  page_count_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(page_count_, end));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    Witness(first.value() + static_cast<std::uint32_t>(i), stored[i], /*written=*/true);
  }
  return Status::Ok();
}

Status PageFile::Write(PageNo page, const PageRef& image) {
  assert(image->size() == page_size());
  // Encoding needs a transformed copy, so the Bytes overload does the work and caches the plain
  // image separately.
  if (encoded()) return Write(page, Bytes(*image));
  AZL_RETURN_IF_ERROR(CheckWrite(page, image->size()));
  const Bytes stored(*image);
  // The stored bytes are the image itself, so the cache shares the caller's PageRef.
  AZL_RETURN_IF_ERROR(WriteStored(page, {&stored, 1}));
  Remember(page.value(), image);
  return Status::Ok();
}

Status PageFile::WriteRun(PageNo first, std::span<const PageRef> images) {
  if (encoded()) {
    // Pages are written one at a time, so a failure partway through leaves the earlier pages
    // written.
    for (std::size_t i = 0; i < images.size(); ++i) {
      AZL_RETURN_IF_ERROR(Write(PageNo(first.value() + static_cast<std::uint32_t>(i)), images[i]));
    }
    return Status::Ok();
  }
  // With `first` no further than the end, every page of the run is too.
  std::vector<Bytes> stored;
  stored.reserve(images.size());
  for (const PageRef& image : images) {
    AZL_RETURN_IF_ERROR(CheckWrite(first, image->size()));
    stored.emplace_back(*image);
  }
  // One gathered write covers the whole run.
  AZL_RETURN_IF_ERROR(WriteStored(first, stored));
  for (std::size_t i = 0; i < images.size(); ++i) {
    Remember(first.value() + static_cast<std::uint32_t>(i), images[i]);
  }
  return Status::Ok();
}

Status PageFile::Write(PageNo page, Bytes image) {
  assert(image.size() == page_size());
  AZL_RETURN_IF_ERROR(CheckWrite(page, image.size()));
  PageImage encoded(image.begin(), image.end());
  Encode(page.value(), encoded);
  if (cipher_ != nullptr) {
    assert(page.value() > 0);  // the header page is never the cipher's
    AZL_RETURN_IF_ERROR(cipher_->Encrypt(page.value(), encoded));
  }
  const Bytes stored(encoded);
  AZL_RETURN_IF_ERROR(WriteStored(page, {&stored, 1}));
  // The cache holds the plain bytes, not the encoded ones, so later reads of this page skip
  // decoding.
  Remember(page.value(), std::make_shared<PageImage>(image.begin(), image.end()));
  return Status::Ok();
}

}  // namespace azl::jet
