/*
 * Tests PageFile against in-memory files: RC4 decoding and re-encoding with a key for each page,
 * checks on page numbers and on open, and cutting a failed append back to whole pages. They also
 * show that a run write matches page-by-page writes and that trailing partial-page bytes block
 * writes. EncodedFile builds the file images, OpenBytes opens them with a Jet 4 header, and
 * CappedFile stands in for a disk that fills part-way through a write. The last test pins down how
 * PageNo::None differs from page 0.
 */
#include "dbengine/format/page_file.h"

#include <gtest/gtest.h>

#include <array>

#include "dbengine/base/coding.h"
#include "dbengine/format/rc4.h"
#include "dbengine/testing/test_pages.h"
#include "dbengine/testing/memory_file.h"

namespace azl::jet {
namespace {

using testing::ByteVec;
using testing::DataPageImage;
using testing::TableDefPageImage;

// A Jet 4 file of `count` pages where page n > 2 holds n in bytes 8..11,
// RC4-encoded page by page with (key XOR n) when key is non-zero.
ByteVec EncodedFile(std::uint32_t count, std::uint32_t key) {
  // Page 0 stays all zeros and is never encoded; page 1 is a data page and page 2 a table
  // definition, because Open requires those two.
  ByteVec bytes;
  for (std::uint32_t n = 0; n < count; ++n) {
    ByteVec page = n == 0 ? ByteVec(4096, 0) : n == 2 ? TableDefPageImage(kJet4Layout)
                                                      : DataPageImage(kJet4Layout, 0, {});
    // Only pages past 2 are stamped, so pages 1 and 2 stay the plain images Open checks. The stamp
    // lets a read show which page actually came back.
    if (n > 2) Store32(&page[8], n);
    // The key for page n is the header key XOR n, written as four bytes by Store32. With key
    // 0x01020304, page 3 uses 0x01020307.
    if (key != 0 && n != 0) {
      std::array<std::uint8_t, 4> k;
      Store32(k.data(), key ^ n);
      Rc4Apply(k, page);
    }
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  return bytes;
}

// Failing to open is recorded with EXPECT and gives nullptr, so callers ASSERT_TRUE on the
// pointer. The default cache of 4 pages is kept small so reads evict one another.
std::unique_ptr<PageFile> OpenBytes(ByteVec bytes, std::uint32_t key, std::size_t cache = 4) {
  DbHeader h;
  h.layout = &kJet4Layout;
  h.page_key = key;
  auto pf = PageFile::Open(std::make_unique<MemoryFile>(std::move(bytes)), h, cache);
  EXPECT_TRUE(pf.ok()) << pf.status().message();
  return pf.ok() ? std::move(*pf) : nullptr;
}

// Pages 3 to 19 are 17 pages, far more than the 4-page cache holds. On the second pass, pages are
// read again from the file and decoded a second time.
TEST(PageFileTest, EncodedPagesAreDecodedWithTheirOwnKeys) {
  auto pf = OpenBytes(EncodedFile(20, 0x6B39DAC7), 0x6B39DAC7, 4);
  ASSERT_TRUE(pf);
  EXPECT_TRUE(pf->encoded());
  // Twice over, so that the small cache is refilled in between.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint32_t n = 3; n < 20; ++n) {
      auto p = pf->Read(PageNo(n));
      ASSERT_TRUE(p.ok());
      EXPECT_EQ((**p)[0], kPageData);
      EXPECT_EQ(Load32(&(**p)[8]), n);
    }
  }
}

TEST(PageFileTest, WrittenPagesAreEncodedAgain) {
  const std::uint32_t key = 0x01020304;
  ByteVec original = EncodedFile(4, key);
  auto file = std::make_unique<MemoryFile>(original);
  MemoryFile* raw = file.get();
  DbHeader h;
  h.layout = &kJet4Layout;
  h.page_key = key;
  auto pf = PageFile::Open(std::move(file), h);
  ASSERT_TRUE(pf.ok());
  ByteVec image = DataPageImage(kJet4Layout, 99, {{{1, 2, 3}}});
  // Page 3 exists, so this write overwrites it; the next write, to page 4, equals page_count() and
  // appends.
  ASSERT_TRUE((*pf)->Write(PageNo(3), image).ok());
  ASSERT_TRUE((*pf)->Write(PageNo(4), image).ok());  // appends
  EXPECT_EQ((*pf)->page_count(), 5u);
  // On disk: the image encoded with the page's own key.
  for (std::uint32_t n : {3u, 4u}) {
    // Page n occupies bytes n*4096 up to (n+1)*4096 of the raw file; page 4, for example, is 16384
    // to 20480.
    ByteVec on_disk(raw->bytes().begin() + n * 4096, raw->bytes().begin() + (n + 1) * 4096);
    std::array<std::uint8_t, 4> k;
    Store32(k.data(), key ^ n);
    // RC4 with the same key XORs the same stream again, so applying it to the stored bytes gives
    // back the plain image.
    Rc4Apply(k, on_disk);
    EXPECT_EQ(on_disk, image) << n;
  }
  // Reopened, the pages read back as written.
  auto again = OpenBytes(raw->bytes(), key);
  ASSERT_TRUE(again);
  EXPECT_EQ(**again->Read(PageNo(4)), image);
  // At this point page_count() is 5. Page 9 lies past that append slot, so writing it would leave
  // a gap.
  EXPECT_FALSE((*pf)->Write(PageNo(0), image).ok());  // page 0 is never written
  EXPECT_FALSE((*pf)->Write(PageNo(9), image).ok());  // no gaps
}

TEST(PageFileTest, PageNumbersAreChecked) {
  auto pf = OpenBytes(EncodedFile(5, 0), 0);
  ASSERT_TRUE(pf);
  EXPECT_TRUE(pf->Read(PageNo(4)).ok());
  // Page 5 equals page_count(), and None's value is past any count, so both are damage rather than
  // I/O errors.
  EXPECT_EQ(pf->Read(PageNo(5)).status().code(), Code::kCorruption);
  EXPECT_EQ(pf->Read(PageNo::None()).status().code(), Code::kCorruption);
  // Page 3 is a data page, so asking for a table definition must fail as corruption.
  EXPECT_EQ(pf->ReadTyped(PageNo(3), kPageTableDef, "x").status().code(), Code::kCorruption);
}

TEST(PageFileTest, OpenChecksSizeAndTheFirstPages) {
  struct Case {
    const char* name;
    ByteVec bytes;
    std::uint32_t key;
  } cases[] = {
      {"fewer than three whole pages", [] { auto b = EncodedFile(3, 0); b.pop_back(); return b; }(), 0},
      {"fewer than three pages", ByteVec(2 * 4096, 0), 0},
      {"page 2 is no table definition", [] { auto b = EncodedFile(4, 0); b[2 * 4096] = 1; return b; }(), 0},
      // Decoding with the wrong key turns pages 1 and 2 into noise.
      {"wrong page key", EncodedFile(4, 0x1111), 0x2222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbHeader h;
    h.layout = &kJet4Layout;
    h.page_key = c.key;
    auto pf = PageFile::Open(std::make_unique<MemoryFile>(c.bytes), h);
    ASSERT_FALSE(pf.ok());
    EXPECT_EQ(pf.status().code(), Code::kCorruption);
  }
}

// Writes of at most `limit` bytes past `cap` get in, then fail: a file-size
// limit or a full disk met part-way through a page.
class CappedFile final : public File {
 public:
  // Size reports the bytes that actually landed, so a test can see whether PageFile cut a partial
  // page off again.
  CappedFile(ByteVec bytes, std::uint64_t cap) : base_(std::move(bytes)), cap_(cap) {}
  std::uint64_t Size() const override { return base_.Size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return base_.ReadAt(offset, out);
  }
  // Writes that end at or below cap_ go through. A write that crosses cap_ stores the bytes below
  // it and then fails; a write that starts past cap_ fails with nothing stored.
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (offset + data.size() <= cap_) return base_.WriteAt(offset, data);
    if (offset < cap_) AZL_RETURN_IF_ERROR(base_.WriteAt(offset, data.first(cap_ - offset)));
    return Status::Error(Code::kIoError, "file too large");
  }
  Status Sync() override { return Status::Ok(); }
  Status Truncate(std::uint64_t size) override { return base_.Truncate(size); }
  const MemoryFile& base() const { return base_; }

 private:
  MemoryFile base_;
  std::uint64_t cap_;
};

TEST(PageFileTest, AFailedAppendLeavesNoPartOfAPage) {
  const ByteVec original = EncodedFile(4, 0);
  DbHeader h;
  h.layout = &kJet4Layout;
  // The append of page 4 starts at 16384, so only 1000 of its 4096 bytes land before the write
  // fails.
  auto owned = std::make_unique<CappedFile>(original, 4 * 4096 + 1000);
  const CappedFile& file = *owned;
  auto pf = PageFile::Open(std::move(owned), h);
  ASSERT_TRUE(pf.ok());
  const ByteVec image = DataPageImage(kJet4Layout, 0, {});
  EXPECT_EQ((*pf)->Write(PageNo(4), image).code(), Code::kIoError);
  // The file must equal the original exactly, which shows the 1000 stray bytes were truncated
  // away.
  EXPECT_TRUE(file.base().bytes() == original);
  EXPECT_EQ((*pf)->page_count(), 4u);
}

// A run of pages written at once lands as the pages written one by one
// would; one that cannot all get in leaves whole pages only; a run that
// would leave a gap is refused.
TEST(PageFileTest, ARunWritesAsItsPagesWouldOrLeavesWholePages) {
  DbHeader h;
  h.layout = &kJet4Layout;
  std::vector<PageRef> run;
  for (int n : {30, 40, 50}) {
    run.push_back(std::make_shared<const PageImage>(DataPageImage(kJet4Layout, n, {{{1, 2}}})));
  }
  const ByteVec original = EncodedFile(4, 0);

  auto one_by_one = OpenBytes(original, 0);
  for (std::uint32_t i = 0; i < run.size(); ++i) {
    ASSERT_TRUE(one_by_one->Write(PageNo(3 + i), run[i]).ok());
  }
  auto owned = std::make_unique<MemoryFile>(original);
  const MemoryFile& file = *owned;
  auto at_once = PageFile::Open(std::move(owned), h);
  ASSERT_TRUE(at_once.ok());
  // The run overwrites page 3 and appends pages 4 and 5, giving 6 pages, or 24576 bytes.
  ASSERT_TRUE((*at_once)->WriteRun(PageNo(3), run).ok());
  EXPECT_EQ((*at_once)->page_count(), 6u);
  for (std::uint32_t page = 0; page < 6; ++page) {
    auto a = one_by_one->Read(PageNo(page));
    auto b = (*at_once)->Read(PageNo(page));
    ASSERT_TRUE(a.ok() && b.ok()) << page;
    EXPECT_TRUE(**a == **b) << page;
  }
  EXPECT_EQ(file.bytes().size(), 6u * 4096);

  // Page 4 fits under the limit, page 5 only in part.
  auto capped = std::make_unique<CappedFile>(original, 5 * 4096 + 1000);
  const CappedFile& limited = *capped;
  auto cut = PageFile::Open(std::move(capped), h);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ((*cut)->WriteRun(PageNo(3), run).code(), Code::kIoError);
  // Page 4 had fit, yet the file is cut back to the 4 pages it had before the run, 16384 bytes.
  EXPECT_EQ(limited.base().bytes().size(), 4u * 4096);
  EXPECT_EQ((*cut)->page_count(), 4u);

  // With 4 pages, a run starting at page 5 would leave page 4 missing, so it is refused before
  // anything is written.
  EXPECT_EQ((*cut)->WriteRun(PageNo(5), run).code(), Code::kInvalidArgument);
  EXPECT_EQ(limited.base().bytes().size(), 4u * 4096);
}

TEST(PageFileTest, APartialLastPageIsPassedOverAndStopsWrites) {
  ByteVec bytes = EncodedFile(5, 0);
  // The 1234 trailing bytes are not a whole page; page_count() stays 5 and those bytes are never
  // read.
  bytes.resize(bytes.size() + 1234, 0xAB);
  auto pf = OpenBytes(bytes, 0);
  ASSERT_TRUE(pf);
  EXPECT_EQ(pf->page_count(), 5u);
  EXPECT_EQ(pf->partial_page_bytes(), 1234u);
  EXPECT_TRUE(pf->Read(PageNo(4)).ok());
  EXPECT_EQ(pf->Read(PageNo(5)).status().code(), Code::kCorruption);
  const ByteVec image = DataPageImage(kJet4Layout, 0, {});
  // The refusal applies both to overwriting an existing page and to appending at page 5, and its
  // message gives the trailing byte count.
  for (std::uint32_t page : {3u, 5u}) {
    const Status s = pf->Write(PageNo(page), image);
    EXPECT_EQ(s.code(), Code::kCannotChange) << page;
    EXPECT_NE(s.message().find("1234 bytes"), std::string::npos) << s.message();
  }
}

TEST(PageNoTest, NoneIsNoPage) {
  // A default PageNo is None, not page 0. Ordering follows the stored value.
  EXPECT_TRUE(PageNo().is_none());
  EXPECT_FALSE(PageNo(0).is_none());
  EXPECT_NE(PageNo(0), PageNo::None());
  EXPECT_LT(PageNo(3), PageNo(4));
}

}  // namespace
}  // namespace azl::jet
