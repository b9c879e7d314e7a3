#include "dbengine/write_plan.h"

namespace azl::jet {

Result<PageImage*> WritePlan::Edit(PageNo page) {
  if (auto it = images_.find(page.value()); it != images_.end()) return &it->second;
  auto image = pages_.Read(page);
  if (!image.ok()) return image.status();
  auto [it, inserted] = images_.emplace(page.value(), **image);
  return &it->second;
}

PageNo WritePlan::Append(PageImage image) {
  if (next_new_page_ == 0) next_new_page_ = pages_.page_count();
  const PageNo page(next_new_page_++);
  images_.emplace(page.value(), std::move(image));
  return page;
}

Status WritePlan::Apply() {
  const std::uint32_t old_count = pages_.page_count();
  // New pages, in page order: each write extends the file by one page.
  for (const auto& [page, image] : images_) {
    if (page < old_count) continue;
    AZL_RETURN_IF_ERROR(pages_.Write(PageNo(page), image));
  }
  // Existing pages that gain only what nothing refers to yet.
  for (const auto& [page, image] : images_) {
    if (page >= old_count || (commit_ && commit_->value() == page)) continue;
    AZL_RETURN_IF_ERROR(pages_.Write(PageNo(page), image));
  }
  if (commit_) {
    if (auto it = images_.find(commit_->value()); it != images_.end()) {
      AZL_RETURN_IF_ERROR(pages_.Write(*commit_, it->second));
    }
  }
  return Status::Ok();
}

}  // namespace azl::jet
