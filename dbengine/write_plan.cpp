#include "dbengine/write_plan.h"

#include <algorithm>
#include <memory>

namespace azl::jet {

Result<PageImage*> WritePlan::Edit(PageNo page) {
  if (auto it = images_.find(page.value()); it != images_.end()) return &it->second;
  auto image = base_->Read(page);
  if (!image.ok()) return image.status();
  auto [it, inserted] = images_.emplace(page.value(), **image);
  return &it->second;
}

PageNo WritePlan::Append(PageImage image) {
  const PageNo page(next_new_page_++);
  images_.emplace(page.value(), std::move(image));
  return page;
}

std::vector<PageNo> WritePlan::WriteOrder() const {
  std::vector<PageNo> order;
  order.reserve(images_.size());
  // New pages, in page order: each write extends the file by one page.
  for (const auto& [page, image] : images_) {
    if (page >= base_page_count_) order.emplace_back(page);
  }
  // Existing pages that gain only what nothing refers to yet.
  for (const auto& [page, image] : images_) {
    if (page < base_page_count_ && !(commit_ && commit_->value() == page)) order.emplace_back(page);
  }
  if (commit_ && images_.count(commit_->value()) != 0) order.push_back(*commit_);
  return order;
}

Status WritePlan::WriteUncommitted(PageFile& file) const {
  for (PageNo page : WriteOrder()) {
    if (commit_ && page == *commit_) continue;
    AZL_RETURN_IF_ERROR(file.Write(page, images_.at(page.value())));
  }
  return Status::Ok();
}

bool WritePlan::NeedsSyncBeforeCommit() const {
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
  return std::max(base, images.rbegin()->first + 1);
}

Result<PageRef> PlannedPages::Read(PageNo page) {
  if (!page.is_none()) {
    const auto& images = plan_.images();
    if (auto it = images.find(page.value()); it != images.end()) {
      return PageRef(std::make_shared<PageImage>(it->second));
    }
  }
  return base_.Read(page);
}

bool PlannedPages::IsHole(PageNo page) {
  if (!page.is_none() && plan_.images().contains(page.value())) return false;
  return base_.IsHole(page);
}

}  // namespace azl::jet
