// Planning an index written anew, and giving its old pages back.
//
// The new tree (index_build.h) goes to new pages at the end of the file.
// Before anything refers to them, each is marked used in the global usage
// map and owned in the index's own usage map (the global map first, durably,
// where the caller splits the rebuild in two); then the root page number in
// the table definition is switched to the new root: the definition page
// holding it is the plan's commit page (write_plan.h rules 2 and 3). Until
// it lands, readers see the old tree, whole; after, the new one, whole.
//
// The old tree's pages stay as they are until the switch is durable; then a
// plan of their own clears them from the index's usage map and marks them
// free in the global map (rule 4). If that never happens, they are merely
// unused.
#ifndef AZLEDIT_DBENGINE_WRITE_INDEX_REBUILD_H_
#define AZLEDIT_DBENGINE_WRITE_INDEX_REBUILD_H_

#include <span>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/index_def.h"
#include "dbengine/format/index_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

// Where byte `offset` of a concatenated definition is: the definition's
// first page whole, then bytes 8.. of each further page.
struct DefinitionPlace {
  PageNo page;
  std::size_t offset = 0;
};
DefinitionPlace PlaceInDefinition(const TableDefinition& table, std::size_t offset,
                                  std::size_t page_size);

struct IndexRebuild {
  PageNo root;                 // the new tree's root
  std::vector<PageNo> pages;   // the new tree's pages
};

// A rebuild in two halves, for a caller that syncs between them: first the
// new tree appended and marked used in the global usage map, and read back
// (CheckIndexReadsBack, through a view of that plan); then, in a plan built
// on the first, the pages marked owned in the index's usage map and the
// root switched (the definition page is that plan's commit page), the
// definition read back as PlanIndexRebuild does. A crash between the two
// leaves pages used by no one, never pages free in the global map that an
// index's map claims. Each fails as PlanIndexRebuild does.
// REQUIRES (PlanIndexSwitched): plan is built on `base`, which holds the
// placed pages; table was read from the file under it.
Result<IndexRebuild> PlanIndexPagesPlaced(WritePlan& plan, const FormatLayout& layout,
                                          const TableDefinition& table, const RealIndex& index,
                                          std::span<const IndexEntry> entries);
// Whether the tree under `root`, read through `planned`, holds exactly
// `entries`: kInternal where not, as the tree's own errors where it does
// not read.
Status CheckIndexReadsBack(PageSource& planned, const TableDefinition& table,
                           const RealIndex& index, PageNo root,
                           std::span<const IndexEntry> entries);
Status PlanIndexSwitched(WritePlan& plan, PageSource& base, const TableDefinition& table,
                         const RealIndex& index, const IndexRebuild& placed,
                         const TextCodec& codec);

// Plans `index` of `table` written anew holding `entries` (in order), both
// halves above in one plan. The
// plan's commit page becomes the definition page that holds the index's
// root number; several indexes may be rebuilt in one plan when their root
// numbers share that page. The result is read back through the plan: the
// definition parsed again must name the new root, and the tree under it
// must hold exactly `entries`.
// Fails with kCannotChange when the root number straddles two definition
// pages or lies on another page than the plan's commit page, when a usage
// map cannot record a new page (usage_map_edit.h), or when an entry is too
// long for a page; with kInternal when the read-back disagrees.
// REQUIRES: plan is built on `base`; table was read from it.
Result<IndexRebuild> PlanIndexRebuild(WritePlan& plan, PageSource& base,
                                      const TableDefinition& table, const RealIndex& index,
                                      std::span<const IndexEntry> entries,
                                      const TextCodec& codec);

// The pages the index's usage map names that no tree reaches once the
// rebuild is done: its old tree, and any pages a cut run had made for a
// tree it never switched to. Only index pages of this table are taken; a
// page the map names that is something else, or that `in_use` holds (the
// pages of every tree of the table after the change, the new ones
// included), stays where it is.
// `pages` may be the file before the rebuild is written or after. Pages in
// `index_pages` (the old trees, just read as this table's) are taken
// without being read again.
Result<std::vector<PageNo>> PagesToGiveBack(PageSource& pages, const TableDefinition& table,
                                            const RealIndex& index,
                                            std::span<const PageNo> in_use,
                                            std::span<const PageNo> index_pages = {});

// Giving `pages` back, in two plans written with a sync between: first
// cleared in the index's usage map, then marked free in the global map. A
// crash between leaves a page owned by no one (unused, and harmless), never
// one both free and owned, which the next allocation could hand out while
// the index's map still claims it. REQUIRES: nothing refers to the pages
// any more, durably (the rebuild's commit and a sync after it).
Status PlanIndexPagesDisowned(WritePlan& plan, const FormatLayout& layout, const RealIndex& index,
                              std::span<const PageNo> pages);
Status PlanPagesFreed(WritePlan& plan, const FormatLayout& layout, std::span<const PageNo> pages);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_INDEX_REBUILD_H_
