// Whether a table's indexes agree with its rows: the oracle the writer's
// tests hold every changed file to, and a check any file can be put to.
//
// For each real index it reads the tree (index_tree.h) and the rows
// (row_walk.h) and checks that:
//   1. the leaf entries are in strictly ascending order, every intermediate
//      entry is its child's last entry, and the leaves' previous/next links
//      follow the leaves in key order;
//   2. each entry names a live row (its slot: the place indexes and
//      overflow pointers name), and each live row has exactly one entry,
//      except rows whose key is all Null in an index that ignores Nulls,
//      which have none;
//   3. each row is found through the index by its own values: its entry's
//      key splits into one segment per index column, each the one the
//      row's value makes, and a search from the root for that entry leads
//      to the leaf holding it;
//   4. a unique index holds no two equal keys that are not all Null;
//   5. the index's usage map names exactly the tree's pages, as in every
//      file we have (a page it names that no tree reaches is one a cut
//      run made and never switched to).
// Where the key of a value cannot be made here (non-empty text, whose codes
// come from a sort order we do not hold; GUID, binary, decimal), its
// segment is checked to be a value's (not Null, and for text not the
// zero-length one), and equal texts must have equal segments.
//
// What passing proves: only that none of these disagreements was found.
#ifndef AZLEDIT_DBENGINE_FORMAT_INDEX_CHECK_H_
#define AZLEDIT_DBENGINE_FORMAT_INDEX_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet {

struct IndexCheck {
  std::string name;             // the index's (its first logical index's)
  std::uint64_t entries = 0;    // leaf entries found
  std::uint64_t rows = 0;       // live rows the index should hold
  std::vector<std::string> problems;  // the first few disagreements

  bool ok() const { return problems.empty(); }
};

struct IndexTree;

// The tree's own part of rule 1 and the search of rule 3, for a tree read
// alone: its problems, none when it is sound.
std::vector<std::string> CheckIndexTree(const IndexTree& tree);

// Checks every real index of the table. Damage met on the way (a row or an
// index page that does not read) fails the call; a disagreement between
// pages that read is a problem in the index's report.
Result<std::vector<IndexCheck>> CheckIndexes(PageSource& pages, const TableDefinition& table,
                                             const TextCodec& codec);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_INDEX_CHECK_H_
