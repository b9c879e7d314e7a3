// Reading an index whole: its B-tree from the root down, every leaf entry
// in order (docs/format.md, "Indexes").
//
// The walk starts at the root page the definition names and goes depth
// first, children in order: an intermediate page's entries' child pages,
// then its tail child. So the leaves come in key order, whatever their
// previous/next links say (the consistency check compares the two).
//
// Bounds, as for every other structure: each page number is checked against
// the file before it is read; each page must be an index page of this
// table (its owner field); a page met twice (a loop, or two parents) is
// damage; every leaf lies at the same depth, and the depth is capped. So a
// walk reads each page of the file at most once.
#ifndef AZLEDIT_DBENGINE_FORMAT_INDEX_TREE_H_
#define AZLEDIT_DBENGINE_FORMAT_INDEX_TREE_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/index_def.h"
#include "dbengine/format/index_page.h"
#include "dbengine/format/page_file.h"

namespace azl::jet {

// Deeper than any index Access makes: a leaf holds tens of entries at the
// least, so 16 levels would index far more rows than a file can hold.
inline constexpr std::size_t kMaxIndexDepth = 16;

struct IndexTree {
  PageNo root;
  std::size_t depth = 0;           // levels; 1 when the root is a leaf
  std::vector<PageNo> pages;       // every page of the tree, in walk order
  std::vector<IndexPage> nodes;    // the intermediate pages, in walk order
  std::vector<PageNo> leaves;      // the leaf pages, in key order
  std::vector<PageNo> leaf_prev;   // each leaf's previous and next links
  std::vector<PageNo> leaf_next;
  std::vector<std::size_t> leaf_begin;  // where each leaf's entries begin
  std::vector<IndexEntry> entries;      // every leaf entry, in walk order
};

// Reads the index whose root is `root`, of the table whose first definition
// page is `table`.
Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root);

// Takes each leaf page as the walk decodes it, in key order; its entries may
// be moved from. A status that is not ok ends the walk with it.
using IndexLeafVisitor = std::function<Status(IndexPage& leaf)>;

// The same walk with the same checks, but each leaf goes to `visit` instead
// of into the tree, so a caller that only compares or counts entries never
// holds them all: the tree given back has its pages, nodes and leaf links,
// and no `entries` or `leaf_begin`.
Result<IndexTree> ReadIndexTree(PageSource& pages, PageNo table, PageNo root,
                                const IndexLeafVisitor& visit);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_INDEX_TREE_H_
