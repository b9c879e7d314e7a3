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

Status WritePlan::Apply(PageFile& file) const {
  const std::vector<PageNo> order = WriteOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool is_commit = commit_ && order[i] == *commit_;
    if (is_commit && i > 0) AZL_RETURN_IF_ERROR(file.Sync());  // rule 6
    AZL_RETURN_IF_ERROR(file.Write(order[i], images_.at(order[i].value())));
  }
  return Status::Ok();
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

}  // namespace azl::jet
