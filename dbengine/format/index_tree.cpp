#include "dbengine/format/index_tree.h"

#include <unordered_set>
#include <utility>

namespace azl::jet {

Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root) {
  std::vector<std::size_t> leaf_begin;
  std::vector<IndexEntry> entries;
  auto tree = ReadIndexTree(pages, table, root, [&](IndexPage& leaf) {
    leaf_begin.push_back(entries.size());
    for (IndexEntry& e : leaf.entries) entries.push_back(std::move(e));
    return Status::Ok();
  });
  if (!tree.ok()) return tree.status();
  tree->leaf_begin = std::move(leaf_begin);
  tree->entries = std::move(entries);
  return tree;
}

Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root,
                                const IndexLeafVisitor& visit) {
  IndexTree tree;
  tree.root = root;
  std::unordered_set<std::uint32_t> seen;
  // Pages still to visit, the next one last; each with its depth (1 = root).
  std::vector<std::pair<PageNo, std::size_t>> stack{{root, 1}};
  while (!stack.empty()) {
    const auto [number, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxIndexDepth) return Corrupt(number.value(), -1, "index (too deep)");
    if (number.is_none() || !seen.insert(number.value()).second) {
      return Corrupt(number.value(), -1, "index (a page met twice)");
    }
    auto image = pages.Read(number);
    if (!image.ok()) return image.status();
    auto page = DecodeIndexPage(**image, number, pages.layout());
    if (!page.ok()) return page.status();
    if (page->owner != table.value()) return Corrupt(number.value(), 4, "index page (owner)");
    tree.pages.push_back(number);

    if (page->leaf) {
      if (tree.depth == 0) tree.depth = depth;
      if (depth != tree.depth) return Corrupt(number.value(), -1, "index (leaves at two depths)");
      tree.leaves.push_back(number);
      tree.leaf_prev.push_back(page->prev);
      tree.leaf_next.push_back(page->next);
      AZL_RETURN_IF_ERROR(visit(*page));
      continue;
    }
    if (page->entries.empty() && page->tail.is_none()) {
      return Corrupt(number.value(), -1, "index page (no children)");
    }
    if (!page->tail.is_none()) stack.emplace_back(page->tail, depth + 1);
    for (auto e = page->entries.rbegin(); e != page->entries.rend(); ++e) {
      stack.emplace_back(e->child, depth + 1);
    }
    tree.nodes.push_back(std::move(*page));
  }
  return tree;
}

}  // namespace azl::jet
