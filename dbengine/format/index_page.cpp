#include "dbengine/format/index_page.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

// Jet 3: seen on Access-written files (Northwind and the 29-table fixture),
// where the prefix length is one byte and the byte after it marks
// intermediate pages. Jet 4: source Jackcess, seen on generated files.
constexpr IndexPageLayout kJet3IndexPage{
    /*prev=*/8, /*next=*/12, /*tail=*/16, /*prefix_length=*/20, /*prefix_length_size=*/1,
    /*node_marker=*/21, /*marks_nodes=*/true, /*mask=*/22, /*mask_size=*/226, /*entries=*/248};
constexpr IndexPageLayout kJet4IndexPage{
    /*prev=*/12, /*next=*/16, /*tail=*/20, /*prefix_length=*/24, /*prefix_length_size=*/2,
    /*node_marker=*/26, /*marks_nodes=*/false, /*mask=*/27, /*mask_size=*/453, /*entries=*/480};

constexpr std::size_t kIndexPageOwner = 4;

PageNo LinkAt(Bytes image, std::size_t offset) {
  const std::uint32_t n = Load32(&image[offset]);
  return n == 0 ? PageNo::None() : PageNo(n);
}

void StoreLink(std::uint8_t* at, PageNo page) { Store32(at, page.is_none() ? 0 : page.value()); }

std::uint32_t LoadBigEndian(const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void StoreBigEndian(std::uint8_t* p, std::uint32_t v, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

// Writes the entry's bytes as stored before compression, less its first
// `skip`, at `out`; returns how many.
std::size_t StoreEntry(const IndexEntry& e, bool leaf, std::size_t skip, std::uint8_t* out) {
  const std::size_t tail_size = leaf ? kIndexRowBytes : kIndexRowBytes + kIndexChildBytes;
  if (skip <= e.key.size()) {  // the prefix lies within the key: nearly always
    const std::size_t n = e.key.size() - skip;
    if (n != 0) std::memcpy(out, e.key.data() + skip, n);
    StoreBigEndian(out + n, e.row.page.value(), 3);
    out[n + 3] = e.row.row.value();
    if (!leaf) StoreBigEndian(out + n + kIndexRowBytes, e.child.value(), 4);
    return n + tail_size;
  }
  std::uint8_t tail[kIndexRowBytes + kIndexChildBytes];
  StoreBigEndian(tail, e.row.page.value(), 3);
  tail[3] = e.row.row.value();
  if (!leaf) StoreBigEndian(tail + kIndexRowBytes, e.child.value(), 4);
  const std::size_t from = skip - e.key.size();
  if (from >= tail_size) return 0;
  std::memcpy(out, tail + from, tail_size - from);
  return tail_size - from;
}

}  // namespace

const IndexPageLayout& IndexPageLayoutOf(const FormatLayout& layout) {
  return layout.version == JetVersion::kJet3 ? kJet3IndexPage : kJet4IndexPage;
}

bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
  const std::size_t common = std::min(a.key.size(), b.key.size());
  const int order = common == 0 ? 0 : std::memcmp(a.key.data(), b.key.data(), common);
  if (order != 0) return order < 0;
  if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
  if (a.row.page != b.row.page) return a.row.page < b.row.page;
  return a.row.row < b.row.row;
}

Result<IndexPage> DecodeIndexPage(Bytes image, PageNo page, const FormatLayout& layout) {
  IndexPage out;
  AZL_RETURN_IF_ERROR(DecodeIndexPageInto(image, page, layout, out, out.entries));
  return out;
}

Status DecodeIndexPageInto(Bytes image, PageNo page, const FormatLayout& layout, IndexPage& out,
                           std::vector<IndexEntry>& entries) {
  const IndexPageLayout& l = IndexPageLayoutOf(layout);
  const auto fail = [&](std::size_t offset, const std::string& what) {
    return Corrupt(page.value(), static_cast<std::int64_t>(offset), what);
  };
  if (image.size() != layout.page_size) return fail(0, "index page (size)");
  if ((image[0] != kPageIndexNode && image[0] != kPageIndexLeaf) || image[1] != 0x01) {
    return fail(0, "index page (type)");
  }
  out.number = page;
  out.leaf = image[0] == kPageIndexLeaf;
  out.owner = Load32(&image[kIndexPageOwner]);
  out.prev = LinkAt(image, l.prev);
  out.next = LinkAt(image, l.next);
  out.tail = LinkAt(image, l.tail);
  const std::size_t prefix_length =
      l.prefix_length_size == 1 ? image[l.prefix_length] : Load16(&image[l.prefix_length]);
  const std::size_t fixed = kIndexRowBytes + (out.leaf ? 0 : kIndexChildBytes);
  const std::size_t room = layout.page_size - l.entries;
  const std::uint8_t* const base = image.data() + l.entries;

  const Bytes mask = image.subspan(l.mask, l.mask_size);
  std::size_t decoded = 0;  // counted apart: the key bytes written alias the vector's size
  const std::uint8_t* prefix = nullptr;
  std::size_t last = 0;
  // The set bits in order: most mask bytes are zero, so a byte at a time,
  // then its bits lowest first.
  for (std::size_t byte = 0; byte < mask.size(); ++byte) {
    for (unsigned bits = mask[byte]; bits != 0; bits &= bits - 1) {
      const std::size_t bit = byte * 8 + static_cast<std::size_t>(std::countr_zero(bits));
      if (bit > room) return fail(l.mask + bit / 8, "index entry mask (past the page end)");
      const std::uint8_t* const stored = base + last;
      const std::size_t stored_size = bit - last;
      const bool first = decoded == 0;
      if (first) {
        if (prefix_length > stored_size) return fail(l.prefix_length, "index prefix length");
        prefix = stored;
      }
      // The whole entry is the prefix (on every entry but the first), then
      // the stored bytes: its first key_length bytes are the key, the rest
      // the row (and child). Read from the two parts in place.
      const std::size_t shared = first ? 0 : prefix_length;
      const std::size_t length = shared + stored_size;
      if (length < fixed) return fail(l.entries + last, "index entry (too short)");
      const std::size_t key_length = length - fixed;
      IndexEntry& e = entries.emplace_back();
      const std::uint8_t* tail;
      std::uint8_t joined[kIndexRowBytes + kIndexChildBytes];
      if (shared <= key_length) {  // the prefix lies within the key: nearly always
        e.key.AssignJoined(prefix, shared, stored, key_length - shared);
        tail = stored + (key_length - shared);
      } else {
        e.key.AssignJoined(prefix, key_length, stored, 0);
        for (std::size_t i = 0; i < fixed; ++i) {
          const std::size_t at = key_length + i;  // in the whole entry
          joined[i] = at < shared ? prefix[at] : stored[at - shared];
        }
        tail = joined;
      }
      e.row.page = PageNo(LoadBigEndian(tail, 3));
      e.row.row = RowNo(tail[3]);
      if (!out.leaf) e.child = PageNo(LoadBigEndian(tail + kIndexRowBytes, 4));
      ++decoded;
      last = bit;
    }
  }
  if (decoded == 0 && prefix_length != 0) {
    return fail(l.prefix_length, "index prefix length");
  }
  return Status::Ok();
}

std::size_t SharedPrefixLength(std::span<const IndexEntry> entries, const FormatLayout& layout) {
  if (entries.size() < 2) return 0;
  const SmallBytes& a = entries.front().key;
  const SmallBytes& b = entries.back().key;
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const auto shared = static_cast<std::size_t>(ia - a.begin());
  const std::size_t most = IndexPageLayoutOf(layout).prefix_length_size == 1 ? 0xFF : 0xFFFF;
  return std::min(shared, most);
}

std::size_t StoredEntriesSize(std::span<const IndexEntry> entries, bool leaf,
                              const FormatLayout& layout) {
  const std::size_t prefix = SharedPrefixLength(entries, layout);
  std::size_t total = 0;
  for (const IndexEntry& e : entries) total += e.size(leaf) - prefix;
  return entries.empty() ? 0 : total + prefix;
}

PageImage EncodeIndexPage(const IndexPage& page, const FormatLayout& layout) {
  return EncodeIndexPage(page, page.entries, layout);
}

PageImage EncodeIndexPage(const IndexPage& page, std::span<const IndexEntry> entries,
                          const FormatLayout& layout) {
  const IndexPageLayout& l = IndexPageLayoutOf(layout);
  PageImage out(layout.page_size, 0);
  out[0] = page.leaf ? kPageIndexLeaf : kPageIndexNode;
  out[1] = 0x01;
  Store32(&out[kIndexPageOwner], page.owner);
  StoreLink(&out[l.prev], page.prev);
  StoreLink(&out[l.next], page.next);
  StoreLink(&out[l.tail], page.leaf ? PageNo::None() : page.tail);
  const std::size_t prefix = SharedPrefixLength(entries, layout);
  if (l.prefix_length_size == 1) {
    out[l.prefix_length] = static_cast<std::uint8_t>(prefix);
  } else {
    Store16(&out[l.prefix_length], static_cast<std::uint16_t>(prefix));
  }
  if (l.marks_nodes) out[l.node_marker] = page.leaf ? 0 : 1;

  std::size_t end = 0;  // from the entries' start
  for (std::size_t i = 0; i < entries.size(); ++i) {
    assert(page.leaf == entries[i].child.is_none());
    assert(end + entries[i].size(page.leaf) - (i == 0 ? 0 : prefix) <=
           l.capacity(layout.page_size));
    end += StoreEntry(entries[i], page.leaf, i == 0 ? 0 : prefix, &out[l.entries + end]);
    out[l.mask + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
  }
  Store16(&out[2], static_cast<std::uint16_t>(layout.page_size - l.entries - end));
  return out;
}

}  // namespace azl::jet
