#include "dbengine/write/table_nulling.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dbengine/format/index_tree.h"
#include "dbengine/write/index_rebuild.h"
#include "dbengine/write/index_rekey.h"
#include "dbengine/write/zero_length_rows.h"

namespace azl::jet {
namespace {

// What an index says when it cannot take the change, as opposed to damage
// or a fault of ours: the columns it holds are passed over.
bool IndexRefuses(const Status& s) {
  return s.code() == Code::kNotSupported || s.code() == Code::kCannotChange;
}

// Passes over the chosen columns the index holds, with its reason.
void Refuse(const RealIndex& index, const std::vector<const ColumnDef*>& columns,
            const Status& why, std::vector<PassedOverColumn>& refused) {
  for (const IndexColumn& ic : index.columns) {
    for (const ColumnDef* c : columns) {
      if (c->number != ic.column_number) continue;
      const bool known = std::any_of(refused.begin(), refused.end(),
                                     [c](const PassedOverColumn& p) { return p.column == c; });
      if (!known) refused.push_back({c, why.message()});
    }
  }
}


// A page's bytes folded into one word: to see that a page read back stays
// as it was (any one word changed changes it). Not a guard against
// anything made to collide, only against an edit of ours gone astray.
std::uint64_t PageSum(const PageImage& page) {
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= page.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, page.data() + i, 8);
    sum = std::rotl(sum, 7) ^ word;
  }
  for (; i < page.size(); ++i) sum = std::rotl(sum, 7) ^ page[i];
  return sum;
}

}  // namespace

Result<std::unique_ptr<TableNulling>> TableNulling::Plan(PageFile& file,
                                                         const TableDefinition& table,
                                                         const TextCodec& codec,
                                                         std::vector<const ColumnDef*> columns) {
  std::unique_ptr<TableNulling> plan(new TableNulling());
  // Each refusal takes columns away, so this ends.
  for (;;) {
    std::vector<PassedOverColumn> refused;
    AZL_RETURN_IF_ERROR(plan->PlanOnce(file, table, codec, columns, refused));
    if (refused.empty()) break;
    for (PassedOverColumn& p : refused) {
      columns.erase(std::find(columns.begin(), columns.end(), p.column));
      plan->passed_over_.push_back(std::move(p));
    }
  }
  return plan;
}

Status TableNulling::PlanOnce(PageFile& file, const TableDefinition& table,
                              const TextCodec& codec,
                              const std::vector<const ColumnDef*>& columns,
                              std::vector<PassedOverColumn>& refused) {
  views_.clear();
  index_plans_.clear();
  free_plan_.reset();
  disowned_view_.reset();
  disown_plan_.reset();
  give_back_.clear();
  nulled_.clear();

  // Rule 13: the rows.
  // Each page's rows planned as the walk leaves the page.
  rows_ = std::make_unique<WritePlan>(file);
  ZeroLengthPlanner planner(*rows_, file, table);
  for (const ColumnDef* c : columns) nulled_.push_back({c, 0});
  auto scan = FindZeroLengthRows(file, table, codec, columns,
                                 [&](std::span<const ZeroLengthRow> page_rows) {
                                   for (const ZeroLengthRow& row : page_rows) {
                                     for (const ColumnDef* c : row.columns) {
                                       for (NulledColumn& n : nulled_) {
                                         n.values += n.column == c ? 1 : 0;
                                       }
                                     }
                                   }
                                   return planner.Plan(page_rows);
                                 });
  if (!scan.ok()) return scan.status();
  AZL_RETURN_IF_ERROR(planner.Finish());
  views_.push_back(std::make_unique<PlannedPages>(file, *rows_));

  // Every index holding a chosen column, re-keyed from the rows (rule 17:
  // also where no row changes now, so a cut run is finished).
  std::vector<std::uint16_t> numbers;
  for (const ColumnDef* c : columns) numbers.push_back(c->number);
  std::vector<PageNo> in_use;  // every tree's pages once the change is made
  std::vector<PageNo> old_pages;  // the pages of the trees replaced, read as such
  // The covered indexes by the definition page holding their roots.
  std::vector<std::pair<PageNo, const RealIndex*>> covered;
  for (const RealIndex& index : table.indexes.real) {
    if (IndexCovers(index, numbers)) {
      covered.emplace_back(PlaceInDefinition(table, index.root_offset, file.page_size()).page,
                           &index);
      continue;
    }
    auto tree = ReadIndexTree(file, table.page, index.root);
    if (!tree.ok()) return tree.status();
    in_use.insert(in_use.end(), tree->pages.begin(), tree->pages.end());
  }
  std::stable_sort(covered.begin(), covered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Rules 14 and 15: per definition page holding rebuilt roots, one plan
  // placing the new trees (appended, used in the global map) and one on top
  // of it owning them in the indexes' maps and switching the roots, each
  // group built on the pages the ones before it leave. An index is read,
  // re-keyed, placed and read back before the next is read: a tree of
  // 100,000 entries is held one at a time.
  //
  // A refusal while re-keying comes first: the indexes placed or switched
  // in the same pass are then not looked at further, and only those
  // refusals are reported; the pass is made again without their columns.
  std::vector<PassedOverColumn> later_refused;  // placing or switching
  for (std::size_t i = 0; i < covered.size();) {
    std::unique_ptr<WritePlan> placing;
    std::unique_ptr<PlannedPages> placed_view;
    std::vector<std::pair<const RealIndex*, IndexRebuild>> placed;
    // Each new tree's pages as read back, to be found the same once the
    // group is switched: nothing after the read-back may touch them.
    std::vector<std::pair<PageNo, std::uint64_t>> read_back;
    const PageNo page = covered[i].first;
    for (; i < covered.size() && covered[i].first == page; ++i) {
      const RealIndex& index = *covered[i].second;
      auto tree = ReadIndexTree(file, table.page, index.root);
      if (!tree.ok()) return tree.status();
      // The entries are moved in: a tree of 100,000 entries is not copied
      // to be compared with what comes out.
      bool changed = false;
      auto entries = RekeyToNull(std::move(tree->entries), table, index, scan->targets,
                                 file.layout(), &changed);
      if (!entries.ok()) {
        if (!IndexRefuses(entries.status())) return entries.status();
        Refuse(index, columns, entries.status(), refused);
        continue;
      }
      if (!changed) {
        in_use.insert(in_use.end(), tree->pages.begin(), tree->pages.end());
        continue;
      }
      if (!refused.empty()) continue;
      if (!placing) {
        placing = std::make_unique<WritePlan>(*views_.back());
        placed_view = std::make_unique<PlannedPages>(*views_.back(), *placing);
      }
      auto built = PlanIndexPagesPlaced(*placing, file.layout(), table, index, *entries);
      if (!built.ok()) {
        if (!IndexRefuses(built.status())) return built.status();
        Refuse(index, columns, built.status(), later_refused);
        continue;
      }
      AZL_RETURN_IF_ERROR(CheckIndexReadsBack(*placed_view, table, index, built->root, *entries));
      for (PageNo p : built->pages) {
        auto image = placed_view->Read(p);
        if (!image.ok()) return image.status();
        read_back.emplace_back(p, PageSum(**image));
      }
      in_use.insert(in_use.end(), built->pages.begin(), built->pages.end());
      old_pages.insert(old_pages.end(), tree->pages.begin(), tree->pages.end());
      placed.emplace_back(&index, std::move(*built));
    }
    if (placed.empty() || !refused.empty()) continue;
    views_.push_back(std::move(placed_view));
    auto switching = std::make_unique<WritePlan>(*views_.back());
    for (const auto& [index, built] : placed) {
      const Status switched = PlanIndexSwitched(*switching, *views_.back(), table, *index, built,
                                                codec);
      if (!switched.ok()) {
        if (!IndexRefuses(switched)) return switched;
        Refuse(*index, columns, switched, later_refused);
      }
    }
    views_.push_back(std::make_unique<PlannedPages>(*views_.back(), *switching));
    for (const auto& [p, hash] : read_back) {
      auto image = views_.back()->Read(p);
      if (!image.ok()) return image.status();
      if (PageSum(**image) != hash) {
        return Status::Error(Code::kInternal, "a planned index page changed after it was read back");
      }
    }
    index_plans_.push_back({std::move(placing), std::move(switching)});
  }
  if (refused.empty()) refused = std::move(later_refused);
  if (!refused.empty()) return Status::Ok();

  // Rule 16: the pages no tree reaches once the roots are switched.
  disown_plan_ = std::make_unique<WritePlan>(*views_.back());
  for (const auto& [definition_page, index] : covered) {
    auto old = PagesToGiveBack(*views_.back(), table, *index, in_use, old_pages);
    if (!old.ok()) return old.status();
    AZL_RETURN_IF_ERROR(PlanIndexPagesDisowned(*disown_plan_, file.layout(), *index, *old));
    give_back_.insert(give_back_.end(), old->begin(), old->end());
  }
  disowned_view_ = std::make_unique<PlannedPages>(*views_.back(), *disown_plan_);
  free_plan_ = std::make_unique<WritePlan>(*disowned_view_);
  AZL_RETURN_IF_ERROR(PlanPagesFreed(*free_plan_, file.layout(), give_back_));
  return Status::Ok();
}

Status TableNulling::Write(PageFile& file) const {
  if (!rows_->empty()) {
    AZL_RETURN_IF_ERROR(rows_->WriteUncommitted(file));  // rule 13
    AZL_RETURN_IF_ERROR(file.Sync());
  }
  for (const IndexPlans& plans : index_plans_) {
    // Rule 14: the new pages, then their marks in the global map, each
    // synced before the indexes' maps claim them: a page an index owns is
    // never free in the global map, whatever part of this lands.
    if (plans.placing->HasNewPages()) {
      AZL_RETURN_IF_ERROR(plans.placing->WriteNewPages(file));
      AZL_RETURN_IF_ERROR(file.Sync());
    }
    AZL_RETURN_IF_ERROR(plans.placing->WriteExistingUncommitted(file));
    AZL_RETURN_IF_ERROR(file.Sync());
    AZL_RETURN_IF_ERROR(plans.switching->WriteExistingUncommitted(file));
    if (plans.switching->NeedsSyncBeforeCommit()) AZL_RETURN_IF_ERROR(file.Sync());
    AZL_RETURN_IF_ERROR(plans.switching->WriteCommit(file));  // rule 15
    AZL_RETURN_IF_ERROR(file.Sync());
  }
  return Status::Ok();
}

Status TableNulling::GiveBack(PageFile& file) const {
  // Rule 16: the indexes let go of the pages, durably, before any is free;
  // the freeing is not synced (the caller's flush makes it durable).
  if (!disown_plan_ || disown_plan_->empty()) return Status::Ok();
  AZL_RETURN_IF_ERROR(disown_plan_->WriteUncommitted(file));
  AZL_RETURN_IF_ERROR(file.Sync());
  return free_plan_->WriteUncommitted(file);
}

}  // namespace azl::jet
