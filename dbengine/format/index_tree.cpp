#include "dbengine/format/index_tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace azl::jet {

namespace {

// The most entries room is made for ahead (72 MB of them); a tree holding
// more grows past it as a vector does.
constexpr std::size_t kMostReserved = std::size_t{1} << 20;

// At the first leaf, the room to make for all entries, so a big tree is not
// moved as it grows: the walk has read only the path down to it
// (tree.nodes), and each page still to visit is taken to head a subtree as
// wide at each level as that path is, its leaves as full as this one (a
// tree whose first leaf is the fullest comes out short: hence a margin); a
// damaged page may list any children, so no more leaves are counted than
// the file has pages, and no more room made than kMostReserved entries.
std::size_t EstimatedEntries(const IndexTree& tree,
                             const std::vector<std::pair<PageNo, std::size_t>>& stack,
                             std::size_t per_leaf, std::uint32_t page_count) {
  // The walk is depth first, so at its first leaf the nodes read are the
  // path, one per level above it, and every page waiting is at most as deep.
  if (tree.nodes.size() + 1 != tree.depth) return per_leaf;
  // below[d]: the leaves under a page at depth d + 1 whose subtree is like
  // the path's.
  std::vector<std::size_t> below(tree.depth, 1);
  for (std::size_t d = tree.depth - 1; d-- > 0;) {
    const IndexPage& node = tree.nodes[d];
    const std::size_t fanout = node.entries.size() + (node.tail.is_none() ? 0 : 1);
    below[d] = std::min<std::size_t>(below[d + 1] * fanout, page_count);
  }
  std::size_t leaves = 1;
  for (const auto& pending : stack) {
    const std::size_t depth = std::min(pending.second, tree.depth);
    leaves = std::min<std::size_t>(leaves + below[depth - 1], page_count);
  }
  // A quarter more: leaves are not all as full as the first, and an array
  // short by one entry would be moved whole into one twice its size. Room
  // never written costs no memory.
  return std::min(leaves * per_leaf + leaves * per_leaf / 4, kMostReserved);
}

// The walk behind both readers. Each leaf's entries are decoded straight
// into `all` when it is given (its start recorded in leaf_begin), else into
// one page reused from leaf to leaf and handed to `visit`.
Result<IndexTree> WalkIndexTree(PageSource& pages, PageNo table, PageNo root,
                                std::vector<IndexEntry>* all, const IndexLeafVisitor* visit) {
  IndexTree tree;
  tree.root = root;
  std::unordered_set<std::uint32_t> seen;
  // Pages still to visit, the next one last; each with its depth (1 = root).
  std::vector<std::pair<PageNo, std::size_t>> stack{{root, 1}};
  IndexPage page;
  bool reserved = false;
  while (!stack.empty()) {
    const auto [number, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxIndexDepth) return Corrupt(number.value(), -1, "index (too deep)");
    if (number.is_none() || !seen.insert(number.value()).second) {
      return Corrupt(number.value(), -1, "index (a page met twice)");
    }
    auto image = pages.Read(number);
    if (!image.ok()) return image.status();
    const Bytes bytes = **image;
    // The type is checked by the decoder; here it only says where entries go.
    const bool leaf_type = !bytes.empty() && bytes[0] == kPageIndexLeaf;
    page.entries.clear();
    std::vector<IndexEntry>& into = leaf_type && all != nullptr ? *all : page.entries;
    const std::size_t begin = into.size();
    AZL_RETURN_IF_ERROR(DecodeIndexPageInto(bytes, number, pages.layout(), page, into));
    if (page.owner != table.value()) return Corrupt(number.value(), 4, "index page (owner)");
    tree.pages.push_back(number);

    if (page.leaf) {
      if (tree.depth == 0) tree.depth = depth;
      if (depth != tree.depth) return Corrupt(number.value(), -1, "index (leaves at two depths)");
      tree.leaves.push_back(number);
      tree.leaf_prev.push_back(page.prev);
      tree.leaf_next.push_back(page.next);
      if (all == nullptr) {
        AZL_RETURN_IF_ERROR((*visit)(page));
        continue;
      }
      tree.leaf_begin.push_back(begin);
      if (!reserved) {
        all->reserve(EstimatedEntries(tree, stack, all->size() - begin, pages.page_count()));
      }
      reserved = true;
      continue;
    }
    if (page.entries.empty() && page.tail.is_none()) {
      return Corrupt(number.value(), -1, "index page (no children)");
    }
    if (!page.tail.is_none()) stack.emplace_back(page.tail, depth + 1);
    for (auto e = page.entries.rbegin(); e != page.entries.rend(); ++e) {
      stack.emplace_back(e->child, depth + 1);
    }
    tree.nodes.push_back(std::move(page));
    page = IndexPage();
  }
  return tree;
}

}  // namespace

Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root) {
  std::vector<IndexEntry> entries;
  auto tree = WalkIndexTree(pages, table, root, &entries, nullptr);
  if (!tree.ok()) return tree.status();
  tree->entries = std::move(entries);
  return tree;
}

Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root,
                                const IndexLeafVisitor& visit) {
  return WalkIndexTree(pages, table, root, nullptr, &visit);
}

}  // namespace azl::jet
