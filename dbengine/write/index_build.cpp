#include "dbengine/write/index_build.h"

#include <algorithm>
#include <utility>

namespace azl::jet {
namespace {

// One level of the tree while it is laid out: its items (the entries
// given, for the leaves; above them one entry per page of the level below,
// whose child is that page's place in the level) and its pages as ranges
// of items.
struct Level {
  bool leaf = true;
  std::span<const IndexEntry> leaf_items;
  std::vector<IndexEntry> node_items;
  std::vector<std::pair<std::size_t, std::size_t>> pages;  // [begin, end)

  std::span<const IndexEntry> items() const {
    return leaf ? leaf_items : std::span<const IndexEntry>(node_items);
  }
};

std::size_t SharedLength(const IndexEntry& a, const IndexEntry& b, std::size_t most) {
  const auto [ia, ib] = std::mismatch(a.key.begin(), a.key.end(), b.key.begin(), b.key.end());
  return std::min(static_cast<std::size_t>(ia - a.key.begin()), most);
}

// Splits the level's items into pages, each holding as many as fit. On an
// intermediate page the last child is the tail and takes no room, unless
// it is the only one.
Status GroupIntoPages(Level& level, const FormatLayout& layout) {
  const IndexPageLayout& l = IndexPageLayoutOf(layout);
  const std::size_t room = l.capacity(layout.page_size);
  const std::size_t most_prefix = l.prefix_length_size == 1 ? 0xFF : 0xFFFF;
  const std::span<const IndexEntry> items = level.items();
  // The stored size of items [first, last] as the listed entries of a page.
  const auto stored = [&](std::size_t first, std::size_t last, std::size_t sum) {
    const std::size_t prefix = first == last ? 0 : SharedLength(items[first], items[last], most_prefix);
    return sum - (last - first) * prefix;
  };
  std::size_t i = 0;
  while (i < items.size()) {
    std::size_t sum = items[i].size(level.leaf);
    if (sum > room) {
      return Status::Error(Code::kCannotChange, "an index entry too long for an index page");
    }
    std::size_t j = i + 1;  // the page holds [i, j)
    while (j < items.size()) {
      // With item j added, the listed entries are [i, j] on a leaf and
      // [i, j - 1] on an intermediate page (j the tail).
      const std::size_t last_listed = level.leaf ? j : j - 1;
      const std::size_t listed_sum = level.leaf ? sum + items[j].size(true) : sum;
      if (stored(i, last_listed, listed_sum) > room) break;
      sum = level.leaf ? listed_sum : sum + items[j].size(false);
      ++j;
    }
    // An intermediate page whose last child did not fit as a tail still
    // lists every child but that one: fine, the sum above stayed within it.
    level.pages.emplace_back(i, j);
    i = j;
  }
  if (level.pages.empty()) level.pages.emplace_back(0, 0);  // one empty leaf
  return Status::Ok();
}

}  // namespace

Result<BuiltIndex> BuildIndexPages(std::span<const IndexEntry> entries, PageNo table,
                                   PageNo first_page, const FormatLayout& layout) {
  std::vector<Level> levels(1);
  levels[0].leaf = true;
  levels[0].leaf_items = entries;
  AZL_RETURN_IF_ERROR(GroupIntoPages(levels[0], layout));
  while (levels.back().pages.size() > 1) {
    const Level& below = levels.back();
    Level up;
    up.leaf = false;
    for (std::size_t p = 0; p < below.pages.size(); ++p) {
      IndexEntry e = below.items()[below.pages[p].second - 1];
      e.child = PageNo(static_cast<std::uint32_t>(p));  // renumbered below
      up.node_items.push_back(std::move(e));
    }
    AZL_RETURN_IF_ERROR(GroupIntoPages(up, layout));
    levels.push_back(std::move(up));
  }

  // Page numbers: level by level from the leaves, the root last.
  std::vector<std::uint32_t> level_first(levels.size());
  std::uint32_t next = first_page.value();
  for (std::size_t k = 0; k < levels.size(); ++k) {
    level_first[k] = next;
    next += static_cast<std::uint32_t>(levels[k].pages.size());
  }
  // The parent of each page: the page above whose items hold its entry.
  std::vector<std::vector<std::size_t>> parent(levels.size());
  for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
    parent[k].resize(levels[k].pages.size());
    const Level& up = levels[k + 1];
    for (std::size_t q = 0; q < up.pages.size(); ++q) {
      for (std::size_t i = up.pages[q].first; i < up.pages[q].second; ++i) {
        parent[k][up.node_items[i].child.value()] = q;
      }
    }
  }

  BuiltIndex out;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const Level& level = levels[k];
    const std::size_t count = level.pages.size();
    for (std::size_t p = 0; p < count; ++p) {
      const auto [begin, end] = level.pages[p];
      IndexPage page;
      page.leaf = level.leaf;
      page.owner = table.value();
      const bool is_root = k + 1 == levels.size();
      const auto linked = [&](std::size_t other) {
        return !is_root && (level.leaf || parent[k][other] == parent[k][p]);
      };
      if (p > 0 && linked(p - 1)) page.prev = PageNo(level_first[k] + static_cast<std::uint32_t>(p - 1));
      if (p + 1 < count && linked(p + 1)) {
        page.next = PageNo(level_first[k] + static_cast<std::uint32_t>(p + 1));
      }
      if (level.leaf) {
        out.pages.push_back(EncodeIndexPage(page, level.leaf_items.subspan(begin, end - begin),
                                            layout));
        continue;
      }
      for (std::size_t i = begin; i < end; ++i) {
        IndexEntry e = level.node_items[i];
        e.child = PageNo(level_first[k - 1] + e.child.value());
        page.entries.push_back(std::move(e));
      }
      if (page.entries.size() > 1) {
        page.tail = page.entries.back().child;
        page.entries.pop_back();
      }
      out.pages.push_back(EncodeIndexPage(page, layout));
    }
  }
  out.root = PageNo(next - 1);
  return out;
}

}  // namespace azl::jet
