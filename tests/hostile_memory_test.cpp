// Crafted files that try to make a listing run out of memory or time:
// thousands of catalog rows naming one huge property blob or one long table
// definition, blobs and definitions whose chains run into one shared tail,
// and a catalog page map that lists every page of a huge sparse file.
//
// Each file is built here from a small real database: they are large, but
// made of repeats, so nothing big is stored. azl then runs on it in a child
// process with its address space limited and a watchdog: every run must end
// with a correct listing or a clear numbered error, and leave the file as it
// was. The watchdog only catches a run that never ends (its limit is far
// above any sound run); speed itself is the benchmarks' business.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/jet_database.h"
#include "dbengine/format/row.h"
#include "dbengine/testing/test_pages.h"
#include "dbengine/format/usage_map.h"
#include "tests/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define AZL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AZL_UNDER_ASAN 1
#endif
#endif

namespace azl::testing {
namespace {

namespace fs = std::filesystem;
using jet::testing::ByteVec;
using jet::Load32;
using jet::Store16;
using jet::Store32;

constexpr char kBaseFile[] = "real/jet4-4-tables-azl-mixed.mdb";
// The table whose catalog row, definition and blob the generators repeat:
// one text field, "name", whose AllowZeroLength is stored False.
constexpr char kModelTable[] = "Table4";
constexpr char kModelLine[] = "\tname\tTEXT\tFalse";

// An address space far above what a sound listing of these files needs
// (tens of megabytes), far below what the unbounded reads took (gigabytes).
constexpr std::uint64_t kAddressSpace = 768ull << 20;
constexpr std::chrono::seconds kWatchdog{90};

// What the generators take from the base file, found through the engine.
struct Model {
  const jet::FormatLayout* layout = nullptr;
  std::vector<ByteVec> pages;
  ByteVec row;                      // the model table's catalog row
  std::size_t id_at = 0;            // its Id in the row
  std::size_t name_at = 0;          // its name in the row, UTF-16
  std::size_t name_chars = 0;
  std::size_t lvprop_at = 0;        // its LvProp long-value header in the row
  ByteVec blob;                     // its property blob
  std::uint32_t tdef_page = 0;      // its one definition page
  std::vector<std::uint32_t> catalog_pages;  // the pages the catalog's map lists
};

Model LoadModel() {
  Model m;
  const std::string path = DataFile(kBaseFile).string();
  OpenOptions options;
  options.read_only = true;
  auto opened = jet::DatabaseState::Open(path, options);
  if (!opened.ok()) throw std::runtime_error(opened.status().message());
  jet::DatabaseState& db = **opened;
  m.layout = db.header().layout;
  const std::size_t page_size = m.layout->page_size;
  const std::string bytes = ReadFileBytes(path);
  for (std::size_t at = 0; at < bytes.size(); at += page_size) {
    m.pages.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + page_size));
  }
  const jet::CatalogTable& t = db.table(*db.FindTable(kModelTable));
  const jet::RowLocation& loc = t.row;
  if (loc.via_overflow || !t.properties ||
      t.properties->header.kind == jet::kLongValueInline || db.header().page_key != 0) {
    throw std::runtime_error("the model table is not as the generators expect");
  }
  const ByteVec& page = m.pages[loc.page.value()];
  m.row.assign(page.begin() + loc.offset, page.begin() + loc.offset + loc.length);
  const jet::Catalog& catalog = db.catalog();
  auto view = jet::RowView::Parse(m.row, *m.layout, true);
  auto id = view->Value(*catalog.definition.FindColumn("Id"));
  auto name = view->Value(*catalog.definition.FindColumn("Name"));
  m.id_at = (*id)->offset;
  m.name_at = (*name)->offset;
  m.name_chars = (*name)->length / 2;
  if (m.row[m.name_at] == 0xFF) throw std::runtime_error("the model's name is compressed");
  m.lvprop_at = t.properties->row_begin;
  m.blob = db.Properties(*db.FindTable(kModelTable)).value()->bytes();
  m.tdef_page = t.tdef_page.value();
  auto map = jet::ReadUsageMap(db.pages(), catalog.definition.owned_map);
  for (jet::PageNo p : *map) m.catalog_pages.push_back(p.value());
  return m;
}

const Model& TheModel() {
  static const Model model = LoadModel();
  return model;
}

// A database being built: the base file's pages, then what a case adds.
class Builder {
 public:
  explicit Builder(const Model& m) : m_(m), pages_(m.pages) {}

  const jet::FormatLayout& layout() const { return *m_.layout; }
  std::size_t page_size() const { return m_.layout->page_size; }
  std::uint32_t next_page() const { return static_cast<std::uint32_t>(pages_.size()); }
  std::uint32_t Add(ByteVec page) {
    pages_.push_back(std::move(page));
    return next_page() - 1;
  }
  ByteVec& page(std::uint32_t n) { return pages_[n]; }

  // The model's catalog row, named `name` (as long as the model's name).
  ByteVec CatalogRow(const std::string& name) const {
    ByteVec row = m_.row;
    for (std::size_t i = 0; i < m_.name_chars; ++i) {
      Store16(&row[m_.name_at + 2 * i], static_cast<std::uint16_t>(name.at(i)));
    }
    return row;
  }
  std::string Name(char prefix, std::size_t i) const {
    char text[32];
    std::snprintf(text, sizeof text, "%c%0*zu", prefix, static_cast<int>(m_.name_chars - 1), i);
    return text;
  }
  void SetLongValueHeader(ByteVec& row, std::size_t length, std::uint8_t kind,
                          jet::RowPointer first) const {
    const jet::LongValueHeader h{static_cast<std::uint32_t>(length), kind, first, 0};
    const auto encoded = h.Encode();
    std::copy(encoded.begin(), encoded.end(), row.begin() + m_.lvprop_at);
  }
  void SetDefinitionPage(ByteVec& row, std::uint32_t page) const {
    Store32(&row[m_.id_at], (Load32(&row[m_.id_at]) & 0xFF000000u) | page);
  }

  // Data pages of `owner` holding the rows, as many to a page as fit.
  std::vector<std::uint32_t> AddRows(std::uint32_t owner, const std::vector<ByteVec>& rows,
                                     std::uint16_t flags = 0) {
    std::vector<std::uint32_t> added;
    std::vector<jet::testing::TestRow> on_page;
    std::size_t used = layout().data_row_table;
    auto flush = [&] {
      added.push_back(Add(jet::testing::DataPageImage(layout(), owner, on_page)));
      on_page.clear();
      used = layout().data_row_table;
    };
    for (const ByteVec& row : rows) {
      if (used + row.size() + 2 > page_size() || on_page.size() == 255) flush();
      on_page.push_back({row, flags});
      used += row.size() + 2;
    }
    if (!on_page.empty()) flush();
    return added;
  }

  // A long-value chain holding bytes, one row to a page; returns its first
  // row. The last row points at `then` (nothing: the chain ends).
  jet::RowPointer AddChain(const ByteVec& bytes, jet::RowPointer then = {jet::PageNo(0), jet::RowNo(0)}) {
    const std::size_t chunk = page_size() - layout().data_row_table - 2 - 4;
    const std::size_t count = (bytes.size() + chunk - 1) / chunk;
    const std::uint32_t first = next_page();
    for (std::size_t i = 0; i < count; ++i) {
      ByteVec row(4);
      const jet::PageNo next_page(first + static_cast<std::uint32_t>(i) + 1);
      const jet::RowPointer next = i + 1 < count ? jet::RowPointer{next_page, jet::RowNo(0)} : then;
      Store32(row.data(), next.Encode());
      const std::size_t begin = i * chunk;
      row.insert(row.end(), bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), begin + chunk)));
      Add(jet::testing::DataPageImage(layout(), jet::kLvalOwner, {{row}}));
    }
    return {jet::PageNo(first), jet::RowNo(0)};
  }

  // Points the catalog's page map (or, with `tdef`, that definition's) at a
  // new reference map of `slots` slots, every one naming one new bitmap
  // page, which lists the catalog's own pages and `extra` (or, with `all`,
  // every page it covers).
  void MapCatalog(const std::vector<std::uint32_t>& extra, std::size_t slots = 1,
                  bool all = false, std::uint32_t tdef = jet::kCatalogTableDefPage) {
    ByteVec bitmap = jet::UsageMap::NewBitmapPage(page_size(), all);
    const std::uint32_t bitmap_page = Add(ByteVec());
    for (const std::vector<std::uint32_t>* list : {&m_.catalog_pages, &extra}) {
      for (std::uint32_t p : *list) bitmap[4 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    }
    page(bitmap_page) = std::move(bitmap);
    ByteVec map(1 + 4 * slots, 0);
    map[0] = jet::kUsageMapReference;
    for (std::size_t k = 0; k < slots; ++k) Store32(&map[1 + 4 * k], bitmap_page);
    const std::uint32_t map_page = Add(jet::testing::DataPageImage(layout(), 0, {{map}}));
    Store32(&page(tdef)[layout().tdef_owned_map],
            jet::RowPointer{jet::PageNo(map_page), jet::RowNo(0)}.Encode());
  }

  // A definition chain of `count` pages from a new page: the model's
  // definition, whose long-value map list runs on over every page (entries
  // only a writer would look at; none holds the terminator's 0xFFFF however
  // the pages' bytes line up). With `tail`, the last page continues into
  // that chain instead of ending; with `continuation`, even the first page
  // is a continuation page. Returns the first page.
  std::uint32_t AddDefinition(std::size_t count, std::uint32_t tail = 0,
                              bool continuation = false) {
    const ByteVec& model = m_.pages[m_.tdef_page];
    // The list's terminator is the last thing in the page.
    std::size_t end = model.size();
    while (end > 0 && model[end - 1] == 0) --end;
    const std::size_t terminator = end - 2;
    const std::uint32_t first = next_page();
    constexpr std::size_t kHeader = 8;
    const std::uint8_t entry[10] = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0};
    std::size_t stream = 0;  // bytes of map entries written so far
    for (std::size_t i = 0; i < count; ++i) {
      const bool first_page = i == 0 && !continuation;
      ByteVec p = first_page ? model : jet::testing::TableDefPageImage(layout());
      const std::size_t from = first_page ? terminator : kHeader;
      for (std::size_t at = from; at < p.size(); ++at) p[at] = entry[stream++ % sizeof entry];
      const std::uint32_t next =
          i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : tail;
      Store32(&p[4], next);
      Add(std::move(p));
    }
    return first;
  }

  // Writes the file; with `pages`, sparse up to that many pages.
  void Write(const fs::path& path, std::uint64_t pages = 0) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const ByteVec& p : pages_) {
      out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    }
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    if (pages > pages_.size()) fs::resize_file(path, pages * page_size());
  }

 private:
  const Model& m_;
  std::vector<ByteVec> pages_;
};

// The model's blob padded to 1 MiB with a chunk of a type nobody reads.
ByteVec BlobOfOneMiB() {
  ByteVec blob = TheModel().blob;
  const std::size_t pad = (1u << 20) - blob.size();
  ByteVec chunk(pad, 0);
  Store32(chunk.data(), static_cast<std::uint32_t>(pad));
  Store16(&chunk[4], 0x00FF);
  blob.insert(blob.end(), chunk.begin(), chunk.end());
  return blob;
}

// 3,000 catalog rows naming one property blob of 1 MiB.
void ManyTablesShareOneBigBlob(const fs::path& path) {
  Builder b(TheModel());
  const ByteVec blob = BlobOfOneMiB();
  const jet::RowPointer first = b.AddChain(blob);
  std::vector<ByteVec> rows;
  for (std::size_t i = 0; i < 3000; ++i) {
    rows.push_back(b.CatalogRow(b.Name('X', i)));
    b.SetLongValueHeader(rows.back(), blob.size(), jet::kLongValueChain, first);
  }
  b.MapCatalog(b.AddRows(jet::kCatalogTableDefPage, rows));
  b.Write(path);
}

// 1,000 catalog rows, each naming a blob of its own whose chain runs on
// into one shared tail of 1 MiB: damage, whose blobs would together be far
// bigger than the file.
void BlobsShareATail(const fs::path& path) {
  Builder b(TheModel());
  const ByteVec blob = BlobOfOneMiB();
  constexpr std::size_t kHead = 16;
  const jet::RowPointer tail = b.AddChain(ByteVec(blob.begin() + kHead, blob.end()));
  std::vector<ByteVec> heads;
  for (std::size_t i = 0; i < 1000; ++i) {
    ByteVec row(4);
    Store32(row.data(), tail.Encode());
    row.insert(row.end(), blob.begin(), blob.begin() + kHead);
    heads.push_back(row);
  }
  std::vector<std::uint32_t> head_pages = b.AddRows(jet::kLvalOwner, heads);
  std::vector<ByteVec> rows;
  for (std::size_t i = 0; i < heads.size(); ++i) rows.push_back(b.CatalogRow(b.Name('V', i)));
  // Where each head ended up: read back from the pages just made.
  std::size_t i = 0;
  for (std::uint32_t p : head_pages) {
    const std::size_t count = jet::Load16(&b.page(p)[b.layout().data_row_count]);
    for (std::size_t r = 0; r < count; ++r, ++i) {
      b.SetLongValueHeader(rows[i], blob.size(), jet::kLongValueChain,
                           {jet::PageNo(p), jet::RowNo(static_cast<std::uint8_t>(r))});
    }
  }
  b.MapCatalog(b.AddRows(jet::kCatalogTableDefPage, rows));
  b.Write(path);
}

// 10,000 catalog rows naming one definition of 256 pages.
void ManyTablesShareOneLongDefinition(const fs::path& path) {
  Builder b(TheModel());
  const std::uint32_t tdef = b.AddDefinition(256);
  std::vector<ByteVec> rows;
  for (std::size_t i = 0; i < 10000; ++i) {
    rows.push_back(b.CatalogRow(b.Name('U', i)));
    b.SetDefinitionPage(rows.back(), tdef);
  }
  b.MapCatalog(b.AddRows(jet::kCatalogTableDefPage, rows));
  b.Write(path);
}

// 1,000 catalog rows, each naming a definition of its own whose chain runs
// on into one shared tail of 255 pages: damage.
void DefinitionsShareATail(const fs::path& path) {
  Builder b(TheModel());
  const std::uint32_t tail = b.AddDefinition(255, 0, /*continuation=*/true);
  std::vector<ByteVec> rows;
  for (std::size_t i = 0; i < 1000; ++i) {
    rows.push_back(b.CatalogRow(b.Name('W', i)));
    b.SetDefinitionPage(rows.back(), b.AddDefinition(1, tail));
  }
  b.MapCatalog(b.AddRows(jet::kCatalogTableDefPage, rows));
  b.Write(path);
}

// 2,000 catalog slots that each point (as a moved row's old slot does) at
// one and the same catalog row: damage, which would list that table 2,000
// times, each with a copy of its row's LvProp data.
void CatalogPointersShareOneRow(const fs::path& path) {
  Builder b(TheModel());
  const std::uint32_t moved = b.Add(jet::testing::DataPageImage(
      b.layout(), jet::kCatalogTableDefPage, {{b.CatalogRow(b.Name('Y', 0)), jet::kRowDeleted}}));
  const std::vector<ByteVec> pointers(2000, jet::testing::RowPointerBytes(moved, 0));
  std::vector<std::uint32_t> pages =
      b.AddRows(jet::kCatalogTableDefPage, pointers, jet::kRowOverflow);
  pages.push_back(moved);
  b.MapCatalog(pages);
  b.Write(path);
}

// The catalog's page map lists every one of 16.7 million pages, and the
// file is that long, but sparse: beyond the base file's pages, a hole.
void CatalogMapListsEveryPageOfASparseFile(const fs::path& path) {
  Builder b(TheModel());
  constexpr std::size_t kSlots = 512;
  b.MapCatalog({}, kSlots, /*all=*/true);
  const std::uint64_t pages_per_bitmap = (b.page_size() - 4) * 8;
  b.Write(path, kSlots * pages_per_bitmap);
}

// The same for the model table's own page map: counting its rows.
void TableMapListsEveryPageOfASparseFile(const fs::path& path) {
  Builder b(TheModel());
  constexpr std::size_t kSlots = 512;
  b.MapCatalog({}, kSlots, /*all=*/true, TheModel().tdef_page);
  const std::uint64_t pages_per_bitmap = (b.page_size() - 4) * 8;
  b.Write(path, kSlots * pages_per_bitmap);
}

// What one run of azl in a child process gave.
struct ChildRun {
  bool ended = false;
  int exit_status = -1;  // -1: ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs azl with `args`, its address space limited (not under
// AddressSanitizer, which reserves terabytes of it), killed if it has not
// ended by the watchdog's limit.
ChildRun RunAzlLimited(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path out_path = scratch / "stdout";
  const fs::path err_path = scratch / "stderr";
  std::vector<std::string> argv_strings = {AZL_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
#ifndef AZL_UNDER_ASAN
    const rlimit limit{kAddressSpace, kAddressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
#endif
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ChildRun run;
  if (pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadFileBytes(out_path);
  run.err = ReadFileBytes(err_path);
  return run;
}

// A digest of the file's stored bytes (a sparse file's holes are skipped
// cheaply by reading only its first part and its size).
std::string Fingerprint(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(16u << 20, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return std::to_string(fs::file_size(path)) + ":" + std::to_string(std::hash<std::string>{}(head));
}

// Whether the file system keeps the file's last byte in a hole (it makes
// sparse files and tells where their holes are).
bool EndsInAHole(const fs::path& path) {
#ifdef SEEK_DATA
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const off_t last = static_cast<off_t>(fs::file_size(path)) - 1;
  const off_t data = ::lseek(fd, last, SEEK_DATA);
  const bool hole = data < 0 && errno == ENXIO;
  ::close(fd);
  return hole;
#else
  (void)path;
  return false;
#endif
}

struct HostileCase {
  const char* name;
  void (*build)(const fs::path&);
  std::vector<std::string> command;  // the file goes after the command word
  // The listing's tables whose names start with this letter, or 0: the run
  // ends in a clear error instead.
  char listed_prefix;
  std::size_t listed_count;
  bool sparse = false;
};

const HostileCase kCases[] = {
    {"ManyTablesShareOneBigBlob", ManyTablesShareOneBigBlob, {"fields"}, 'X', 3000},
    // Refused as soon as the shared blob is seen, before any reading of it.
    {"SetOnTablesSharingOneBigBlob", ManyTablesShareOneBigBlob,
     {"set", "--allow", "--text", "X00000", "X02999"}, 0, 0},
    {"BlobsShareATail", BlobsShareATail, {"fields"}, 0, 0},
    {"ManyTablesShareOneLongDefinition", ManyTablesShareOneLongDefinition, {"fields"}, 'U', 10000},
    {"DefinitionsShareATail", DefinitionsShareATail, {"fields"}, 0, 0},
    {"CatalogPointersShareOneRow", CatalogPointersShareOneRow, {"tables"}, 0, 0},
    {"CatalogMapListsEveryPageOfASparseFile", CatalogMapListsEveryPageOfASparseFile, {"tables"},
     0, 0, /*sparse=*/true},
    {"TableMapListsEveryPageOfASparseFile", TableMapListsEveryPageOfASparseFile,
     {"fields", "--count", kModelTable}, 0, 0, /*sparse=*/true},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileMemoryTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileMemoryTest, EndsWithinBoundsInAListingOrAClearError) {
  const HostileCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir.path() / "hostile.mdb";
  if (c.sparse) {
    // Elsewhere the file would take 68 GB of disk, and a hole could not be
    // told from zeros written.
    const fs::path probe = dir.path() / "probe";
    WriteFileBytes(probe, "x");
    fs::resize_file(probe, 1u << 20);
    if (!EndsInAHole(probe)) GTEST_SKIP() << "this file system makes no sparse files";
  }
  c.build(file);
  const std::string before = Fingerprint(file);

  std::vector<std::string> args = c.command;
  args.insert(args.begin() + 1, file.string());
  const ChildRun run = RunAzlLimited(args, dir.path());
  ASSERT_TRUE(run.ended) << "still running after " << kWatchdog.count() << " s";
  ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << "; stderr: " << run.err;
  if (c.listed_prefix != 0) {
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Every added table lists the model's one field, as the model does.
    std::istringstream lines(run.out);
    std::size_t added = 0;
    std::size_t model = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(kModelTable, 0) == 0) {
        EXPECT_EQ(line, kModelTable + std::string(kModelLine));
        ++model;
      } else if (line.size() > 1 && line[0] == c.listed_prefix && std::isdigit(line[1])) {
        EXPECT_EQ(line.substr(line.find('\t')), kModelLine) << line;
        ++added;
      }
    }
    EXPECT_EQ(model, 1u);
    EXPECT_EQ(added, c.listed_count);
  } else {
    // (A listing streams, so the tables before the damage may be printed.)
    EXPECT_EQ(run.exit_status, 1) << run.out.size() << " bytes of output";
    EXPECT_TRUE(run.err.ends_with("(error 3343)\n")) << run.err;
  }
  EXPECT_EQ(Fingerprint(file), before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMemoryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace azl::testing
