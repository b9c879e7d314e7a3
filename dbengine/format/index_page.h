// Index pages: the nodes of an index's B-tree (docs/format.md, "Indexes").
//
// Page header (offsets Jet 3 / Jet 4):
//   OFFSET    SIZE   MEANING
//   0         1      0x03 intermediate page, 0x04 leaf page
//   1         1      0x01
//   2         2      free space: page size - end of the last entry
//   4         4      owner: the table's first definition page
//   -  / 8    4      Jet 4: unknown, 0
//   8  / 12   4      previous page on the same level (0: none)
//   12 / 16   4      next page on the same level (0: none)
//   16 / 20   4      intermediate pages: the tail child (below); leaves: 0
//   20 / 24   1 / 2  prefix length: the bytes every entry on the page shares
//   21 / 26   1      Jet 3: 1 on intermediate pages, 0 on leaves; Jet 4: 0
//   22 / 27   226 / 453  entry mask: bit p (byte p / 8, lowest bit first)
//                    set where an entry ends, p counted from the entries'
//                    start; so every entry is the bytes since the last set
//                    bit
//   248 / 480        the entries, one after another
//
// The first entry is stored whole; every later one without the prefix,
// which is the first entry's first (prefix length) bytes.
//
// An entry is its key (format/index_key.h), then the row it names as a
// big-endian u24 page and a u8 row, and on intermediate pages a big-endian
// u32 child page:
//   leaf:          key | page (3, BE) | row (1)
//   intermediate:  key | page (3, BE) | row (1) | child (4, BE)
// Entries on a page are in ascending order of (key bytes, page, row). An
// intermediate page's entry for a child is the child's last entry. The last
// child (the tail) has no entry when the page has more than one child: the
// tail field names it; a page with one child lists it as an entry and has
// no tail.
#ifndef AZLEDIT_DBENGINE_FORMAT_INDEX_PAGE_H_
#define AZLEDIT_DBENGINE_FORMAT_INDEX_PAGE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/small_bytes.h"
#include "dbengine/base/status.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/page_file.h"

namespace azl::jet {

inline constexpr std::uint8_t kPageIndexNode = 0x03;
inline constexpr std::uint8_t kPageIndexLeaf = 0x04;

// Where things are on an index page of one version.
struct IndexPageLayout {
  std::size_t prev;
  std::size_t next;
  std::size_t tail;
  std::size_t prefix_length;
  std::size_t prefix_length_size;  // 1 (Jet 3) or 2 (Jet 4)
  std::size_t node_marker;         // Jet 3's intermediate-page byte
  bool marks_nodes;                // whether node_marker is 1 on them
  std::size_t mask;
  std::size_t mask_size;
  std::size_t entries;             // = mask + mask_size

  // Bytes the entries of one page can take: up to the page end, and no
  // further than the mask can mark.
  std::size_t capacity(std::size_t page_size) const {
    return std::min(page_size - entries, mask_size * 8);
  }
};

const IndexPageLayout& IndexPageLayoutOf(const FormatLayout& layout);

// Bytes after the key: the row, and on intermediate pages the child.
inline constexpr std::size_t kIndexRowBytes = 4;
inline constexpr std::size_t kIndexChildBytes = 4;

struct IndexEntry {
  SmallBytes key;  // inline: a tree's entries are not allocated one by one
  RowPointer row;
  PageNo child;  // intermediate pages only

  // Bytes of the entry on its page, before prefix compression.
  std::size_t size(bool leaf) const {
    return key.size() + kIndexRowBytes + (leaf ? 0 : kIndexChildBytes);
  }
  friend bool operator==(const IndexEntry& a, const IndexEntry& b) {
    return a.key == b.key && a.row.Encode() == b.row.Encode() && a.child == b.child;
  }
};

// The order of entries: key bytes (unsigned, a shorter key that is a prefix
// of a longer one first), then page, then row.
bool EntryLess(const IndexEntry& a, const IndexEntry& b);

struct IndexPage {
  PageNo number;
  bool leaf = true;
  std::uint32_t owner = 0;
  PageNo prev;  // None() where the page stores 0
  PageNo next;
  PageNo tail;
  std::vector<IndexEntry> entries;
};

// Decodes an index page. Checks the type, that the prefix and every entry
// lie within the page, and that each entry holds its row (and child);
// `page` names the place in errors. It checks no order and no page number
// against anything: ReadIndexTree does that.
Result<IndexPage> DecodeIndexPage(Bytes image, PageNo page, const FormatLayout& layout);
// The same with the same checks, the page's fields set in `out` (all but
// out.entries, which is not touched) and its entries appended to `entries`:
// a reader of a whole tree decodes its leaves straight into one array. On
// failure `entries` may hold some of the page's entries after its own.
Status DecodeIndexPageInto(Bytes image, PageNo page, const FormatLayout& layout, IndexPage& out,
                           std::vector<IndexEntry>& entries);

// The prefix a page of these entries stores: the key bytes the first and
// the last entry share (all between share them too, being in order), at
// most what the prefix-length field holds.
std::size_t SharedPrefixLength(std::span<const IndexEntry> entries, const FormatLayout& layout);

// Bytes the entries take on a page, prefix compression included.
std::size_t StoredEntriesSize(std::span<const IndexEntry> entries, bool leaf,
                              const FormatLayout& layout);

// The page image of `page`, its owner, links and entries as given.
// REQUIRES: StoredEntriesSize(page.entries, ...) <= capacity; leaf entries
// have no child, intermediate ones have one.
PageImage EncodeIndexPage(const IndexPage& page, const FormatLayout& layout);
// The same with the entries given apart (page.entries is not looked at):
// a builder's entries need not be copied into a page first.
PageImage EncodeIndexPage(const IndexPage& page, std::span<const IndexEntry> entries,
                          const FormatLayout& layout);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_INDEX_PAGE_H_
