// Hand-built pages for the engine's unit tests: a data page from a list of
// rows, a database in memory from a list of pages. Test-only.
#ifndef AZLEDIT_DBENGINE_TESTING_TEST_PAGES_H_
#define AZLEDIT_DBENGINE_TESTING_TEST_PAGES_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/db_header.h"
#include "dbengine/os/file.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/page_file.h"
#include "dbengine/testing/memory_file.h"

namespace azl::jet::testing {

using ByteVec = std::vector<std::uint8_t>;

struct TestRow {
  ByteVec bytes;
  std::uint16_t flags = 0;  // kRowDeleted / kRowOverflow
};

// A data page with the rows packed from the page end downward, row 0 last.
inline ByteVec DataPageImage(const FormatLayout& layout, std::uint32_t owner,
                             const std::vector<TestRow>& rows) {
  ByteVec p(layout.page_size, 0);
  p[0] = kPageData;
  p[1] = 0x01;
  Store32(&p[kDataPageOwner], owner);
  Store16(&p[layout.data_row_count], static_cast<std::uint16_t>(rows.size()));
  std::size_t end = layout.page_size;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t start = end - rows[i].bytes.size();
    std::copy(rows[i].bytes.begin(), rows[i].bytes.end(), p.begin() + start);
    Store16(&p[layout.data_row_table + 2 * i],
            static_cast<std::uint16_t>(start | rows[i].flags));
    end = start;
  }
  const std::size_t used = layout.data_row_table + 2 * rows.size();
  Store16(&p[kDataPageFreeSpace], static_cast<std::uint16_t>(end - used));
  return p;
}

inline ByteVec TableDefPageImage(const FormatLayout& layout) {
  ByteVec p(layout.page_size, 0);
  p[0] = kPageTableDef;
  p[1] = 0x01;
  return p;
}

inline ByteVec RowPointerBytes(std::uint32_t page, std::uint8_t row) {
  ByteVec b(4);
  Store32(b.data(), (page << 8) | row);
  return b;
}

// A database in memory: page 0 is a blank header page, page 1 an empty data
// page, page 2 an empty definition, then the pages given (from page 3 on).
class TestDatabase {
 public:
  explicit TestDatabase(const FormatLayout& layout) : layout_(layout) {
    pages_.push_back(ByteVec(layout.page_size, 0));
    pages_[0][1] = 0x01;
    pages_.push_back(DataPageImage(layout, 0, {}));
    pages_.push_back(TableDefPageImage(layout));
  }

  // Adds a page and returns its number.
  std::uint32_t Add(ByteVec image) {
    pages_.push_back(std::move(image));
    return static_cast<std::uint32_t>(pages_.size() - 1);
  }
  ByteVec& page(std::uint32_t n) { return pages_[n]; }
  std::uint32_t next_page() const { return static_cast<std::uint32_t>(pages_.size()); }

  std::unique_ptr<PageFile> Open(std::uint32_t page_key = 0) const {
    ByteVec bytes;
    for (const ByteVec& p : pages_) bytes.insert(bytes.end(), p.begin(), p.end());
    DbHeader header;
    header.layout = &layout_;
    header.page_key = page_key;
    auto pf = PageFile::Open(std::make_unique<MemoryFile>(std::move(bytes)), header);
    return pf.ok() ? std::move(*pf) : nullptr;
  }

 private:
  const FormatLayout& layout_;
  std::vector<ByteVec> pages_;
};

}  // namespace azl::jet::testing

#endif  // AZLEDIT_DBENGINE_TESTING_TEST_PAGES_H_
