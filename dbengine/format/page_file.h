// Whole pages of a database file, by number.
//
// PageFile is the only code that knows pages may be RC4-encoded: in a Jet 3
// or Jet 4 file whose header key is non-zero, every page but page 0 is
// encoded with the key (header key XOR page number). An Office-encrypted ACE
// file brings a PageCipher (page_cipher.h) that PageFile applies the same
// way. Everything above it works on decoded page images.
//
// Reads go through a small bounded cache of decoded pages (pread per miss,
// no mapping of the file), so memory stays flat however big the file is and
// a file shortened under us gives an I/O error.
//
// Readers of pages (rows, long values, usage maps, the catalog) take a
// PageSource: the file itself, or the file with a write plan's images laid
// over it (PlannedPages in write_plan.h), which is how a writer reads back
// what it is about to write before writing any of it.
//
// Invariants:
//   1. Every page number is checked against the page count before any read;
//      a number past the end is damage (kCorruption), not an I/O error.
//   2. The page count starts as the whole pages of the file at open, and
//      grows by one with each Write that appends a page at the end; nothing
//      else changes it. Bytes past the last whole page (what a page append
//      that failed part-way leaves, which other readers pass over too) are
//      never read, and while they are there nothing is written.
//   4. A page append that fails cuts the file back to its size before it, so
//      a failed write never leaves part of a page behind.
//   3. A page handed out is immutable; Write replaces the cached image.
#ifndef AZLEDIT_DBENGINE_FORMAT_PAGE_FILE_H_
#define AZLEDIT_DBENGINE_FORMAT_PAGE_FILE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/db_header.h"
#include "dbengine/os/file.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/page_cipher.h"
#include "dbengine/base/status.h"

namespace azl::jet {

// A page number. Page 0 is the database header, so 0 cannot mean "no page";
// the default-constructed PageNo is None() instead, which is no page of any
// file (pointers on disk hold at most 24 bits).
class PageNo {
 public:
  constexpr PageNo() = default;
  constexpr explicit PageNo(std::uint32_t value) : value_(value) {}
  static constexpr PageNo None() { return PageNo(); }

  constexpr bool is_none() const { return value_ == kNone; }
  constexpr std::uint32_t value() const { return value_; }
  friend constexpr auto operator<=>(PageNo, PageNo) = default;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t value_ = kNone;
};

std::string ToString(PageNo page);

// A row's number within its data page: the index of its entry in the
// page's row-offset table. Row pointers hold it in one byte, so no page
// has more than 255 rows, and every number 0-255 names a row (there is no
// "no row"; a null pointer is page 0, row 0). A type of its own, as the
// page number has, so the one is never passed for the other, or for an
// offset or a count.
class RowNo {
 public:
  constexpr RowNo() = default;
  constexpr explicit RowNo(std::uint8_t value) : value_(value) {}

  constexpr std::uint8_t value() const { return value_; }
  friend constexpr auto operator<=>(RowNo, RowNo) = default;

 private:
  std::uint8_t value_ = 0;
};

using PageImage = std::vector<std::uint8_t>;
using PageRef = std::shared_ptr<const PageImage>;

// Where readers get decoded pages from.
class PageSource {
 public:
  virtual ~PageSource() = default;

  virtual const FormatLayout& layout() const = 0;
  virtual std::uint32_t page_count() const = 0;
  std::size_t page_size() const { return layout().page_size; }

  // The decoded page; a number past page_count() is damage.
  virtual Result<PageRef> Read(PageNo page) = 0;

  // The decoded page, which must have type byte `type` (and 0x01 after it);
  // `what` names it in the error.
  Result<PageRef> ReadTyped(PageNo page, std::uint8_t type, const char* what);

  // Whether the page lies in a hole of a sparse file (File::IsHole): a page
  // nothing ever wrote. False when that cannot be told.
  virtual bool IsHole(PageNo /*page*/) { return false; }
};

class PageFile final : public PageSource {
 public:
  // Takes the file; the header must have been read from its page 0. Fails
  // (kCorruption) unless the file holds at least three whole pages, and
  // pages 1 and 2 decode to a data page and a table definition.
  // An Office-encrypted file needs its cipher (office_crypto.h); PageFile
  // owns it, so its keys are wiped when the file is closed.
  static Result<std::unique_ptr<PageFile>> Open(std::unique_ptr<File> file,
                                                const DbHeader& header,
                                                std::size_t cache_pages = kDefaultCachePages,
                                                std::unique_ptr<PageCipher> cipher = nullptr);

  const FormatLayout& layout() const override { return *layout_; }
  std::uint32_t page_count() const override { return page_count_; }
  bool encoded() const { return page_key_ != 0 || cipher_ != nullptr; }

  // Bytes past the last whole page at open; while there are any, Write
  // refuses (kCannotChange).
  std::uint64_t partial_page_bytes() const { return partial_page_bytes_; }
  // The refusal Write gives while partial_page_bytes() is not 0 (OK when it is).
  Status CheckWholePages() const;

  // The file underneath, for what only it can tell (File::ChangedByOthers,
  // File::CheckStillAtPath).
  const File& file() const { return *file_; }
  // And for its one-writer lock (File::TryLockExclusive), which writes
  // nothing.
  File& file() { return *file_; }

  Result<PageRef> Read(PageNo page) override;
  bool IsHole(PageNo page) override;

  // Writes a whole decoded page image (encoding it as the file requires).
  // page may be page_count() to append a page; if that fails, the file is
  // cut back to page_count() pages.
  // REQUIRES: image.size() == page_size().
  Status Write(PageNo page, Bytes image);
  // The same for an image already shared: the cache keeps it as it is.
  Status Write(PageNo page, const PageRef& image);
  // Pages first, first + 1, ... in one write where the file allows: as
  // Write of each in turn, except that a failure may leave any of them
  // unwritten (the file is cut back to page_count() pages all the same).
  Status WriteRun(PageNo first, std::span<const PageRef> images);

  // Makes every write so far durable.
  Status Sync() { return file_->Sync(); }

  // Whether every page read or written so far is, on disk, what it was
  // then, and the file as long as we left it: false when another program
  // changed any of them meanwhile (so what was parsed from them may be
  // stale). Each page's stored bytes are remembered by a 64-bit digest
  // (never the bytes: memory stays flat), and a page read again after
  // leaving the cache is compared as well. Errors: kIoError.
  Result<bool> MatchesDisk();

  static constexpr std::size_t kDefaultCachePages = 64;

 private:
  PageFile(std::unique_ptr<File> file, const DbHeader& header, std::uint32_t page_count,
           std::uint64_t partial_page_bytes, std::size_t cache_pages,
           std::unique_ptr<PageCipher> cipher)
      : file_(std::move(file)), layout_(header.layout),
        page_key_(header.office_encrypted ? 0 : header.page_key), cipher_(std::move(cipher)),
        page_count_(page_count), partial_page_bytes_(partial_page_bytes),
        cache_capacity_(cache_pages) {}

  void Encode(std::uint32_t page, std::span<std::uint8_t> image) const;
  // The checks every Write makes before touching the file.
  Status CheckWrite(PageNo page, std::size_t size) const;
  // Writes the stored form of pages first, first + 1, ...; pages appended
  // by a write that fails are cut off again.
  Status WriteStored(PageNo first, std::span<const Bytes> stored);
  void Remember(std::uint32_t page, PageRef image);
  // Notes the digest of a page's stored bytes as read or written.
  void Witness(std::uint32_t page, std::span<const std::uint8_t> stored, bool written);

  std::unique_ptr<File> file_;
  const FormatLayout* layout_;
  std::uint32_t page_key_;  // Jet RC4 encoding; 0 = none
  std::unique_ptr<PageCipher> cipher_;
  std::uint32_t page_count_;
  std::uint64_t partial_page_bytes_;
  std::size_t cache_capacity_;
  std::unordered_map<std::uint32_t, PageRef> cache_;
  std::deque<std::uint32_t> cache_order_;  // oldest first
  // The digest of each page's stored bytes as first read or last written.
  std::unordered_map<std::uint32_t, std::uint64_t> witnessed_;
  bool changed_underneath_ = false;  // a page read again had changed
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_PAGE_FILE_H_
