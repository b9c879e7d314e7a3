// Building an index anew from its entries, as new pages.
//
// The tree is built bottom up over the entries in order (docs/format.md,
// "Indexes"):
//   - leaves take the entries in order, each as many as its room holds
//     with the prefix its first and last entries share left out of every
//     entry but the first;
//   - each level above has one entry per page below it, that page's last
//     entry with the page as its child, except that a page's last child
//     is its tail (named in the header, not listed) when it has more than
//     one child;
//   - a level of one page is the root; no entries make one empty leaf.
// Leaves are linked to their neighbours across the whole level; the pages
// of a level above the leaves only to their neighbours under the same
// parent, as the engine links them.
//
// Pages are numbered leaves first, the root last, from the first page
// given: they are meant to be new pages at the end of the file.
#ifndef AZLEDIT_DBENGINE_WRITE_INDEX_BUILD_H_
#define AZLEDIT_DBENGINE_WRITE_INDEX_BUILD_H_

#include <span>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/index_page.h"
#include "dbengine/format/page_file.h"

namespace azl::jet {

struct BuiltIndex {
  PageNo root;
  std::vector<PageImage> pages;  // pages[i] is page first_page + i
};

// The pages of an index of the table whose first definition page is
// `table`, holding `entries`. Fails (kCannotChange) when an entry is too
// long for a page.
// REQUIRES: entries are in EntryLess order and have no child.
Result<BuiltIndex> BuildIndexPages(std::span<const IndexEntry> entries, PageNo table,
                                   PageNo first_page, const FormatLayout& layout);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_INDEX_BUILD_H_
