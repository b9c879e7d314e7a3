// The pages one change writes, and the order it writes them in.
//
// There is no journal, so the order carries the safety. The rules, each
// holding after every single page write, so a process killed at any moment
// leaves a file every reader opens, with every value old or new:
//
//   1. A changed page is built whole in memory first; nothing is written
//      until every page of the change is built and has been read back
//      through our own reader (PageFile's overlay).
//   2. Pages nothing refers to yet are written first: new pages appended to
//      the file (in page order, so the file only ever grows by whole pages),
//      then existing pages that only gain unreferenced rows or usage-map bits.
//   3. The one page that switches the reference (the commit page) is written
//      after all of them. Until it lands, every reader sees the old value;
//      after, the new one.
//   4. Space the old value used is given back only after the commit, by a
//      later plan; if that never happens the space is merely unused.
//   5. Only whole pages are written.
#ifndef AZLEDIT_DBENGINE_WRITE_PLAN_H_
#define AZLEDIT_DBENGINE_WRITE_PLAN_H_

#include <cstdint>
#include <map>
#include <optional>

#include "dbengine/page_file.h"
#include "dbengine/status.h"

namespace azl::jet {

class WritePlan {
 public:
  // REQUIRES: pages outlives the plan.
  explicit WritePlan(PageFile& pages) : pages_(pages) {}

  // The image of the page as this plan will write it, read from the file on
  // first use. The pointer stays valid for the plan's life.
  Result<PageImage*> Edit(PageNo page);

  // Adds a page at the end of the file and returns its number.
  PageNo Append(PageImage image);

  // Names the page whose write switches the reference; it is written last.
  void SetCommitPage(PageNo page) { commit_ = page; }

  // Pages the file has once the plan is applied.
  std::uint32_t page_count() const {
    return next_new_page_ == 0 ? pages_.page_count() : next_new_page_;
  }

  bool empty() const { return images_.empty(); }
  const std::map<std::uint32_t, PageImage>& images() const { return images_; }

  // Writes every page in the order above.
  Status Apply();

 private:
  PageFile& pages_;
  std::map<std::uint32_t, PageImage> images_;
  std::uint32_t next_new_page_ = 0;  // 0 until the first Append
  std::optional<PageNo> commit_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_PLAN_H_
