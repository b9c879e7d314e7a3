// Opening a database: the path's checks, whether it opens read-only, its
// place beside other users (the lock file), then the file itself: header,
// password or encryption, pages, catalog. Every question put to the
// operating system goes through the Env.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "dbengine/database_state.h"
#include "dbengine/format/office_crypto.h"

namespace azl::jet {
namespace {

// The path checks made before touching the file, in the order Access makes
// them: a name that cannot be a file, a folder that is not there, a file
// that is not there.
Status CheckPath(Env& env, const std::string& path) {
  if (path.empty()) return Status::Error(Code::kInvalidPath, "the path is empty");
  if (path.find_first_of("*?") != std::string::npos) {
    return Status::Error(Code::kInvalidPath, "the name holds a wildcard");
  }
  const std::filesystem::path folder = PathFromUtf8(path).parent_path();
  if (!folder.empty() && !env.IsFolder(PathToUtf8(folder))) {
    return Status::Error(Code::kInvalidPath, "the folder does not exist");
  }
  auto kind = env.KindOf(path);
  if (!kind.ok()) return kind.status();
  if (*kind == Env::PathKind::kMissing) return Status::Error(Code::kNotFound, "no such file");
  if (*kind == Env::PathKind::kFolder) return Status::Error(Code::kCorruption, "it is a folder");
  return Status::Ok();
}

bool PasswordMatches(const DbHeader& header, const TextCodec& codec,
                     const std::optional<std::string>& given) {
  if (!header.has_password()) return true;
  if (!given) return false;
  std::vector<std::uint8_t> encoded = codec.Encode(*given);
  // The header has room for 20 characters; longer passwords cannot match.
  return encoded == header.password;
}

// What a read-only open passes on of the lock file (Database::SharingNote).
std::string SharingNote(const LockFileReport& report) {
  switch (report.state) {
    case LockFileReport::State::kFree: break;
    case LockFileReport::State::kInUse:
      return "it is open in another program: " + report.Describe();
    case LockFileReport::State::kDoubtful:
      return report.Describe();
    case LockFileReport::State::kCannotTell:
      return report.Describe() + ", so another program may have it open unseen";
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<DatabaseState>> DatabaseState::Open(const std::string& path,
                                                           const OpenOptions& options) {
  return Open(Env::Default(), path, options);
}

Result<std::shared_ptr<DatabaseState>> DatabaseState::Open(Env& env, const std::string& path,
                                                           const OpenOptions& options) {
  AZL_RETURN_IF_ERROR(CheckPath(env, path));

  // A file, or a folder, we may not write to opens read-only: the user can
  // still look, and the first write says why it cannot be made. Both are
  // the real ones, links resolved: a link in a folder we may write to leads
  // no way round the rule, and the lock file lies beside the real file,
  // where every other user of the database looks for it.
  const std::string real_path = env.RealPath(path);
  bool read_only = options.read_only;
  if (!read_only) {
    const std::filesystem::path folder = PathFromUtf8(real_path).parent_path();
    if (!env.FolderIsWritable(PathToUtf8(folder))) read_only = true;
  }
  auto file = env.OpenFile(path, read_only ? OpenMode::kRead : OpenMode::kReadWrite);
  if (!file.ok() && !read_only && file.status().code() == Code::kNoPermission) {
    read_only = true;
    file = env.OpenFile(path, OpenMode::kRead);
  }
  if (!file.ok()) return file.status();
  std::unique_ptr<LockFileClaim> claim;
  std::string note;
  if (!read_only && !options.ignore_lock_file) {
    // One more user of the database: others may open it beside us, and we
    // take it whole only for the moment of each write (BeginWrite).
    auto joined =
        LockFileClaim::Join(LockFilePath(real_path), env.ComputerName(), env.LockFiles());
    if (!joined.ok()) return joined.status();
    claim = std::move(*joined);
  } else if (read_only) {
    note = SharingNote(InspectLockFile(LockFilePath(real_path), env.LockFiles()));
  }
  auto state = OpenFile(std::move(*file), path, options, read_only);
  if (!state.ok()) return state;
  (*state)->env_ = &env;
  (*state)->lock_claim_ = std::move(claim);
  (*state)->ignore_lock_file_ = options.ignore_lock_file;
  (*state)->sharing_note_ = std::move(note);
  return state;
}

Result<std::shared_ptr<DatabaseState>> DatabaseState::OpenFile(std::unique_ptr<File> file,
                                                               const std::string& path,
                                                               const OpenOptions& options,
                                                               bool read_only) {
  std::shared_ptr<DatabaseState> s(new DatabaseState());
  s->path_ = path;
  s->read_only_ = read_only;
  s->options_ = options;
  AZL_RETURN_IF_ERROR(s->Load(std::move(file)));
  return s;
}

Status DatabaseState::Load(std::unique_ptr<File> file) {
  DatabaseState* s = this;
  const OpenOptions& options = options_;
  std::vector<std::uint8_t> page0(kDbHeaderBytes);
  if (file->Size() < kDbHeaderBytes) return Corrupt(0, -1, "database header (file too short)");
  AZL_RETURN_IF_ERROR(file->ReadAt(0, page0));
  auto header = ParseDbHeader(page0);
  if (!header.ok()) return header.status();

  s->header_ = std::move(*header);
  s->codec_ = s->header_.layout->text_is_ucs2
                  ? TextCodec::Ucs2()
                  : TextCodec::CodePage(s->header_.code_page != 0 ? s->header_.code_page : 1252);
  // A database password guards reading as well as writing. An
  // Office-encrypted file's password is its encryption's, checked with the
  // encryption header's verifier before any page is read.
  std::unique_ptr<PageCipher> cipher;
  if (s->header_.office_encrypted) {
    std::vector<std::uint8_t> stored_page0(s->header_.layout->page_size);
    if (file->Size() < stored_page0.size()) return Corrupt(0, -1, "database header (file too short)");
    AZL_RETURN_IF_ERROR(file->ReadAt(0, stored_page0));
    auto opened = OpenOfficeCipher(stored_page0, s->header_.page_key, options.password);
    if (!opened.ok()) return opened.status();
    cipher = std::move(*opened);
  } else if (!PasswordMatches(s->header_, s->codec_, options.password)) {
    return Status::Error(Code::kPasswordRequired, "password missing or wrong");
  }

  auto pages = PageFile::Open(std::move(file), s->header_, PageFile::kDefaultCachePages,
                              std::move(cipher));
  if (!pages.ok()) return pages.status();
  s->pages_ = std::move(*pages);
  // The header page is part of what every write is planned from: read
  // through the pages, it is among those each write proves unchanged
  // (PageFile::MatchesDisk).
  if (auto header_page = s->pages_->Read(PageNo(0)); !header_page.ok()) {
    return header_page.status();
  }

  auto catalog = Catalog::Read(*s->pages_, s->codec_);
  if (!catalog.ok()) return s->Explained(catalog.status());
  s->catalog_ = std::move(*catalog);
  s->tables_ = std::move(s->catalog_.tables);
  s->catalog_.tables.clear();

  for (std::size_t i = 0; i < s->tables_.size(); ++i) {
    s->by_key_.emplace(CaseFolded(s->tables_[i].name), i);
  }
  s->sorted_.resize(s->tables_.size());
  for (std::size_t i = 0; i < s->sorted_.size(); ++i) s->sorted_[i] = i;
  std::vector<std::u32string> keys;
  keys.reserve(s->tables_.size());
  for (const CatalogTable& t : s->tables_) keys.push_back(NameSortKey(t.name));
  std::stable_sort(s->sorted_.begin(), s->sorted_.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  s->cache_ = std::make_unique<PropertyCache>(*s->pages_, s->codec_, s->tables_.size());
  s->committer_ =
      std::make_unique<Committer>(*s->pages_, s->catalog_, s->codec_, s->tables_, *s->cache_);
  s->open_ = true;
  return Status::Ok();
}

}  // namespace azl::jet
