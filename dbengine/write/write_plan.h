// The pages one change writes, and the order it writes them in.
//
// A writer builds a WritePlan against a page source (the file) and hands it
// back; the database state writes it (WriteUncommitted, a sync, WriteCommit)
// and installs what it produces. Nothing is written while a plan is being built, so a plan that
// fails its own checks costs nothing.
//
// There is no journal, so the order and the syncs carry the safety. The
// rules, each holding after every single page write:
//
//   1. A changed page is built whole in memory first; nothing is written
//      until every page of the change is built and has been read back
//      through our own reader (PlannedPages below).
//   2. Pages nothing refers to yet are written first: new pages appended to
//      the file (in page order, so the file only ever grows by whole pages),
//      then existing pages that only gain unreferenced rows or usage-map bits.
//   3. The one page that switches the reference (the commit page) is written
//      after all of them. Until it lands, every reader sees the old value;
//      after, the new one.
//   4. Space the old value used (the plan's rows to free) is given back only
//      after the commit, by a plan of its own; if that never happens the
//      space is merely unused.
//   5. Only whole pages are written.
//
// What survives a power loss: a write the operating system has accepted may
// reach the disk in any order, or not at all, until the file is synced. So
// the order of rules 2-4 is forced with syncs, one per barrier and not one
// per page:
//
//   6. New pages are synced before the existing pages of rule 2 are
//      written, so a usage map on disk never lists a page the file does not
//      have (a reader takes that for damage), and the file never has a hole
//      where an appended page was lost. The pages of rule 2 are synced
//      before the commit page is written, so a commit on disk never points
//      at a page that is not. (Where nothing precedes, no sync is needed.)
//   7. A plan's rows to free are freed only after a sync that follows its
//      commit page: the next change's sync of rule 6, or the caller's flush,
//      whichever comes first. So a freed row is never still the one the file
//      on disk points at, and a growing change costs one sync, not two. The
//      freeing needs no sync of its own: lost, it leaves only unused space,
//      and the next sync makes it durable.
//   8. Writes after the last sync may each be lost or kept, in any mix: by
//      rules 2-4 and 6-7 every mix of them is a sound file with every value
//      old or new, and an unsynced commit only leaves the old value.
//   9. We rely on one page write landing whole or not at all. A disk that
//      tears a page (part old, part new) is outside what the order can
//      protect; the commit page changes only bytes of rows it owns.
//
// The sync made for the caller (Database::Flush) makes the last change
// durable; the rows it frees after it are rule 7's.
//
// Many changes at once (a bulk update over many tables) share their syncs:
// a PlanBatch gathers the changes' plans, each built on the pages the ones
// before it leave, and writes them as one:
//
//  10. Every plan of a batch is built on the batch's planned pages, so a
//      later change sees the rows, pages and usage-map bits that earlier
//      ones add, and never hands out the same room twice.
//  11. The pages of rule 2 of every plan in the batch are written (with
//      rule 6's sync after the new ones), then one sync (rule 6 for all of
//      them), then every commit page. A page that
//      one plan writes before its commit and another commits with cannot be
//      in one batch: the plan that would mix them starts the next batch,
//      built on the file as the batch before it left it.
//  12. The rows every committed plan frees wait for the next sync, as in
//      rule 7; a plan whose commit page was not written frees nothing.
//  Pages a plan changes without a commit (values changed in place, each
//  page a change of its own) may go out before or after the sync.
//  A crash at any moment therefore leaves each table's change whole or not
//  made, each field old or new, as with one change at a time.
//
// Zero-length strings turned into Null (table_nulling.h) change rows and
// the indexes over them, which no single page write can switch together.
// Indexes are written from the rows, so the rows go first, and an index
// is never ahead of its rows, only behind:
//
//  13. The rows are changed in place (each page a change of its own), then
//      synced. A crash before the sync leaves each value "" or Null, and
//      every index still holding the zero-length key: a run over the same
//      fields finds those rows Null and re-keys their entries.
//  14. Each index holding a changed field is built anew on new pages,
//      appended, and synced; then marked used in the global usage map, and
//      synced; only then marked owned in the index's usage map, and synced
//      again (rule 6). Nothing refers to the new tree yet. A crash before
//      the index's map is written leaves pages used by no one (merely
//      unused, as in rule 16); after it, pages that only the index's usage
//      map names, which the next run gives back. A page is never free in
//      the global map while an index's map claims it, where the next
//      allocation could hand it out again.
//  15. The table definition's page switches the indexes to their new roots
//      (the commit page, one per definition page holding roots), and is
//      synced. Until it lands the old trees are read, after it the new.
//  16. Only then are the old trees' pages, and any a cut run left, given
//      back: first cleared in the index's usage map, and synced; then
//      freed in the global one, not synced, as in rule 7. A crash between
//      or after leaves a page at worst owned by no one (merely unused),
//      never both free and still named by an index's map.
//  17. Every run rebuilds, from the rows, each index of the fields it
//      names whose entries differ from what the rows make of them, and
//      gives back the index pages no tree reaches: running the command
//      again mends a run cut at any step of 13-16.
#ifndef AZLEDIT_DBENGINE_WRITE_WRITE_PLAN_H_
#define AZLEDIT_DBENGINE_WRITE_WRITE_PLAN_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

class WritePlan {
 public:
  // Pages are read from `base` on first edit, and new pages numbered after
  // its last one. REQUIRES: base outlives the plan's building (not its use).
  explicit WritePlan(PageSource& base) : base_(&base) {}

  // The image of the page as this plan will write it, read from the base on
  // first use. The pointer stays valid for the plan's life.
  Result<PageImage*> Edit(PageNo page);

  // Adds a page at the end of the file and returns its number.
  PageNo Append(PageImage image);

  // Names the page whose write switches the reference; it is written last.
  void SetCommitPage(PageNo page) { commit_ = page; }
  std::optional<PageNo> commit_page() const { return commit_; }

  // A row that nothing refers to once the commit has landed, to be freed by
  // a later plan (rule 4).
  void FreeAfterCommit(RowPointer row) { rows_to_free_.push_back(row); }
  const std::vector<RowPointer>& rows_to_free() const { return rows_to_free_; }

  // Pages the file has once the plan is applied.
  std::uint32_t page_count() const { return next_new_page_; }

  bool empty() const { return images_.empty(); }
  // Every page image the plan writes, by page number.
  const std::map<std::uint32_t, PageImage>& images() const { return images_; }
  // The page count of the base when the plan was begun: pages numbered from
  // it on are new.
  std::uint32_t base_page_count() const { return base_page_count_; }

  // The page numbers in the order rules 2 and 3 write them.
  std::vector<PageNo> WriteOrder() const;

  // Writes the pages of rule 2, in WriteOrder.
  // REQUIRES: the file is the base the plan was built on, unchanged since.
  Status WriteUncommitted(PageFile& file) const;

  // WriteUncommitted in its two parts, for a caller that syncs between
  // them (rule 6): the new pages, then the existing pages but the commit.
  Status WriteNewPages(PageFile& file) const;
  Status WriteExistingUncommitted(PageFile& file) const;
  bool HasNewPages() const;

  // Whether rule 6 asks for a sync between WriteUncommitted and WriteCommit:
  // there is a commit page and something written before it.
  bool NeedsSyncBeforeCommit() const;

  // Writes the commit page, if there is one.
  Status WriteCommit(PageFile& file) const;

  // All three, for a plan whose rows nobody else needs to free around.
  Status Apply(PageFile& file) const;

  // Hands the images over (to a PlanBatch); the plan is empty after.
  std::map<std::uint32_t, PageImage> TakeImages() { return std::move(images_); }

 private:
  Status WriteUncommittedPart(PageFile& file, bool new_pages, bool existing) const;

  PageSource* base_;
  std::uint32_t base_page_count_ = base_->page_count();
  std::map<std::uint32_t, PageImage> images_;
  std::uint32_t next_new_page_ = base_page_count_;
  std::optional<PageNo> commit_;
  std::vector<RowPointer> rows_to_free_;
};

// The base with a plan's images laid over it, appended pages included: what
// the file will hold once the plan is applied. Reading it changes nothing.
// A page the plan holds is handed out without a copy: what Read gives is
// valid while the plan lives and is not edited, which is how long a
// read-back lasts.
class PlannedPages final : public PageSource {
 public:
  // REQUIRES: base and plan outlive this object and every page read from it.
  PlannedPages(PageSource& base, const WritePlan& plan) : base_(base), plan_(plan) {}

  const FormatLayout& layout() const override { return base_.layout(); }
  std::uint32_t page_count() const override;
  Result<PageRef> Read(PageNo page) override;
  bool IsHole(PageNo page) override;

 private:
  PageSource& base_;
  const WritePlan& plan_;
};

// Several plans written as one, sharing their syncs (rules 10-12). The
// batch is itself the page source later plans are built on: the file with
// every plan added so far laid over it. It hands out its images without
// copying them.
class PlanBatch final : public PageSource {
 public:
  // REQUIRES: base outlives the batch, and is not written while it holds
  // plans.
  explicit PlanBatch(PageSource& base)
      : base_(&base), base_page_count_(base.page_count()), page_count_(base_page_count_) {}

  const FormatLayout& layout() const override { return base_->layout(); }
  std::uint32_t page_count() const override { return page_count_; }
  Result<PageRef> Read(PageNo page) override;
  bool IsHole(PageNo page) override;

  // Whether the plan, built on this batch, can join it (rule 11): none of
  // its pages is committed by a plan of the batch while another writes it
  // before its commit.
  bool Fits(const WritePlan& plan) const;

  // Adds a plan built on this batch. REQUIRES: Fits(plan); no plan was
  // added since it was begun.
  void Add(WritePlan plan);

  bool empty() const { return images_.empty(); }
  // The page images the batch holds.
  std::size_t size() const { return images_.size(); }

  // Rule 11, step one: the pages the batch adds, in page order.
  // REQUIRES: the file is the base the batch was built on, unchanged since.
  Status WriteNewPages(PageFile& file) const;

  // Whether a sync must come between WriteNewPages and WriteUncommitted
  // (rule 6): existing pages may refer to the new ones.
  bool NeedsSyncAfterNewPages() const;

  // Step two: every existing page but the commit pages.
  Status WriteUncommitted(PageFile& file) const;

  // Whether a sync must come between WriteUncommitted and WriteCommits.
  bool NeedsSyncBeforeCommit() const { return !commits_.empty() && !before_commit_.empty(); }

  // Step three: the commit pages, in page order.
  Status WriteCommits(PageFile& file) const;

 private:
  PageSource* base_;
  std::uint32_t base_page_count_;
  std::uint32_t page_count_;
  std::map<std::uint32_t, PageRef> images_;
  std::set<std::uint32_t> commits_;        // commit pages of the plans
  std::set<std::uint32_t> before_commit_;  // pages written before some plan's commit
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_WRITE_PLAN_H_
