/*
 * Implements the write plan and the two page sources laid over it. WritePlan keeps every page it
 * will write in a map keyed by page number, reading a page from the base on its first Edit and
 * numbering appended pages after the base's last. WriteOrder and the Write methods split those
 * images into new pages, existing pages other than the commit page, and the commit page, and send
 * each group through WriteInRuns; Apply puts the sync between the last two groups. PlannedPages
 * and PlanBatch answer reads from planned images first and the base second. PlanBatch also records
 * commit pages and pages written before a commit, so Fits can refuse a plan that would mix the
 * two.
 */
#include "dbengine/write/write_plan.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace azl::jet {

namespace {

// Writes the pages in the order given, each run of consecutive page numbers
// in one write.
Status WriteInRuns(PageFile& file, const std::vector<std::pair<std::uint32_t, PageRef>>& pages) {
  std::vector<PageRef> run;
  for (std::size_t i = 0; i < pages.size();) {
    const std::uint32_t first = pages[i].first;
    run.clear();
    do {
      run.push_back(pages[i].second);
      ++i;
    } while (i < pages.size() && pages[i].first == first + run.size());
    AZL_RETURN_IF_ERROR(file.WriteRun(PageNo(first), run));
  }
  return Status::Ok();
}

}  // namespace

Result<PageImage*> WritePlan::Edit(PageNo page) {
  // A page already held is returned as it is, so repeated edits build up on one image; only the
  // first Edit reads the base.
  if (auto it = images_.find(page.value()); it != images_.end()) return &it->second;
  auto image = base_->Read(page);
  if (!image.ok()) return image.status();
  // std::map never moves its elements on later inserts, which is why the returned pointer stays
  // valid for the plan's life.
  auto [it, inserted] = images_.emplace(page.value(), **image);
  return &it->second;
}

PageNo WritePlan::Append(PageImage image) {
  // Numbering starts at the base's page count: on a 20-page base the appends get 20, 21 and so on,
  // with no gaps.
  const PageNo page(next_new_page_++);
  images_.emplace(page.value(), std::move(image));
  return page;
}

std::vector<PageNo> WritePlan::WriteOrder() const {
  std::vector<PageNo> order;
  order.reserve(images_.size());
  // New pages, in page order: each write extends the file by one page.
  for (const auto& [page, image] : images_) {
    // The map is ordered, so new pages come out ascending and the file grows one page at a time.
    if (page >= base_page_count_) order.emplace_back(page);
  }
  // Existing pages that gain only what nothing refers to yet.
  for (const auto& [page, image] : images_) {
    if (page < base_page_count_ && !(commit_ && commit_->value() == page)) order.emplace_back(page);
  }
  // A commit page the plan never edited has no image and is not written.
  if (commit_ && images_.count(commit_->value()) != 0) order.push_back(*commit_);
  return order;
}

Status WritePlan::WriteUncommitted(PageFile& file) const {
  return WriteUncommittedPart(file, true, true);
}

Status WritePlan::WriteNewPages(PageFile& file) const {
  return WriteUncommittedPart(file, true, false);
}

Status WritePlan::WriteExistingUncommitted(PageFile& file) const {
  return WriteUncommittedPart(file, false, true);
}

bool WritePlan::HasNewPages() const {
  // Any new page would be the largest key, so checking the last entry is enough.
  return !images_.empty() && images_.rbegin()->first >= base_page_count_;
}

Status WritePlan::WriteUncommittedPart(PageFile& file, bool new_pages, bool existing) const {
  // The page file keeps what it writes, so it is given copies of its own.
  std::vector<std::pair<std::uint32_t, PageRef>> pages;
  for (PageNo page : WriteOrder()) {
    // The commit page is left out of every uncommitted part; only WriteCommit writes it.
    if (commit_ && page == *commit_) continue;
    const bool is_new = page.value() >= base_page_count_;
    if (is_new ? !new_pages : !existing) continue;
    pages.emplace_back(page.value(), std::make_shared<const PageImage>(images_.at(page.value())));
  }
  return WriteInRuns(file, pages);
}

bool WritePlan::NeedsSyncBeforeCommit() const {
  // The sync is needed only when the commit page is written and at least one other image goes out
  // before it.
  return commit_ && images_.count(commit_->value()) != 0 && images_.size() > 1;
}

Status WritePlan::WriteCommit(PageFile& file) const {
  if (!commit_) return Status::Ok();
  auto it = images_.find(commit_->value());
  if (it == images_.end()) return Status::Ok();
  return file.Write(*commit_, it->second);
}

Status WritePlan::Apply(PageFile& file) const {
  AZL_RETURN_IF_ERROR(WriteUncommitted(file));
  if (NeedsSyncBeforeCommit()) AZL_RETURN_IF_ERROR(file.Sync());  // rule 6
  return WriteCommit(file);
}

std::uint32_t PlannedPages::page_count() const {
  const auto& images = plan_.images();
  const std::uint32_t base = base_.page_count();
  if (images.empty()) return base;
  // The highest planned page plus one covers appended pages, and the result never drops below the
  // base count.
  return std::max(base, images.rbegin()->first + 1);
}

Result<PageRef> PlannedPages::Read(PageNo page) {
  if (!page.is_none()) {
    const auto& images = plan_.images();
    if (auto it = images.find(page.value()); it != images.end()) {
      // The PageRef points at the plan's own image without copying it. It is valid only while the
      // plan lives and is not edited.
      return PageRef(PageRef(), &it->second);
    }
  }
  return base_.Read(page);
}

bool PlannedPages::IsHole(PageNo page) {
  // A page the plan holds is never a hole, even one past the base's end.
  if (!page.is_none() && plan_.images().contains(page.value())) return false;
  return base_.IsHole(page);
}

bool PlanBatch::IsHole(PageNo page) {
  if (!page.is_none() && images_.contains(page.value())) return false;
  return base_->IsHole(page);
}

Result<PageRef> PlanBatch::Read(PageNo page) {
  if (!page.is_none()) {
    if (auto it = images_.find(page.value()); it != images_.end()) return it->second;
  }
  return base_->Read(page);
}

bool PlanBatch::Fits(const WritePlan& plan) const {
  const std::optional<PageNo> commit = plan.commit_page();
  for (const auto& [page, image] : plan.images()) {
    const bool is_commit = commit && commit->value() == page;
    // A commit page on a page the batch adds would be written before the
    // sync, with the new pages.
    if (is_commit && (before_commit_.count(page) != 0 || page >= base_page_count_)) return false;
    // A page this plan writes before its commit must not be one another
    // plan commits with; a plan without a commit orders nothing.
    if (commit && !is_commit && commits_.count(page) != 0) return false;
  }
  return true;
}

void PlanBatch::Add(WritePlan plan) {
  assert(Fits(plan));
  const std::optional<PageNo> commit = plan.commit_page();
  // A plan whose commit image is absent adds to neither set, so it constrains no later plan in
  // Fits.
  const bool has_commit = commit && plan.images().count(commit->value()) != 0;
  page_count_ = std::max(page_count_, plan.page_count());
  for (auto& [page, image] : plan.TakeImages()) {
    if (has_commit) {
      (page == commit->value() ? commits_ : before_commit_).insert(page);
    }
    // A later plan's image of a page replaces an earlier one. Because that plan was built on this
    // batch, its image already holds the earlier edits.
    images_[page] = std::make_shared<const PageImage>(std::move(image));
  }
}

Status PlanBatch::WriteNewPages(PageFile& file) const {
  // In page order, so the file only ever grows by whole pages.
  std::vector<std::pair<std::uint32_t, PageRef>> pages(images_.lower_bound(base_page_count_),
                                                       images_.end());
  return WriteInRuns(file, pages);
}

bool PlanBatch::NeedsSyncAfterNewPages() const {
  // Without new pages there is nothing to sync ahead of the existing writes.
  if (images_.lower_bound(base_page_count_) == images_.end()) return false;
  for (auto it = images_.begin(); it != images_.end() && it->first < base_page_count_; ++it) {
    // Commit pages do not count here; they wait for the sync before WriteCommits.
    if (commits_.count(it->first) == 0) return true;
  }
  return false;
}

Status PlanBatch::WriteUncommitted(PageFile& file) const {
  std::vector<std::pair<std::uint32_t, PageRef>> pages;
  for (auto it = images_.begin(); it != images_.end() && it->first < base_page_count_; ++it) {
    if (commits_.count(it->first) == 0) pages.emplace_back(*it);
  }
  return WriteInRuns(file, pages);
}

Status PlanBatch::WriteCommits(PageFile& file) const {
  std::vector<std::pair<std::uint32_t, PageRef>> pages;
  // commits_ is an ordered set, so the commit pages are written in ascending order.
  for (std::uint32_t page : commits_) pages.emplace_back(page, images_.at(page));
  return WriteInRuns(file, pages);
}

}  // namespace azl::jet
