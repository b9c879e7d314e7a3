#include "dbengine/testing/open_tables.h"

#include <fstream>
#include <iterator>

#include "dbengine/format/db_header.h"
#include "dbengine/format/names.h"
#include "dbengine/format/office_crypto.h"
#include "dbengine/testing/memory_file.h"

namespace azl::jet::testing {

Result<std::unique_ptr<OpenTables>> OpenTables::Open(const std::string& path,
                                                      const std::optional<std::string>& password) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error(Code::kNotFound, path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (bytes.size() < kDbHeaderBytes) return Corrupt(0, -1, "database header (file too short)");
  auto header = ParseDbHeader(Bytes(bytes).first(kDbHeaderBytes));
  if (!header.ok()) return header.status();
  const TextCodec codec =
      header->layout->text_is_ucs2
          ? TextCodec::Ucs2()
          : TextCodec::CodePage(header->code_page != 0 ? header->code_page : 1252);
  std::unique_ptr<PageCipher> cipher;
  if (header->office_encrypted) {
    auto opened = OpenOfficeCipher(Bytes(bytes).first(header->layout->page_size),
                                   header->page_key, password);
    if (!opened.ok()) return opened.status();
    cipher = std::move(*opened);
  }
  auto pages = PageFile::Open(std::make_unique<MemoryFile>(std::move(bytes)), *header,
                              PageFile::kDefaultCachePages, std::move(cipher));
  if (!pages.ok()) return pages.status();
  auto catalog = Catalog::Read(**pages, codec);
  if (!catalog.ok()) return catalog.status();
  return std::unique_ptr<OpenTables>(
      new OpenTables(std::move(*pages), codec, std::move(*catalog)));
}

Result<TableDefinition> OpenTables::Definition(const std::string& name) {
  for (const CatalogTable& t : catalog_.tables) {
    if (NamesEqual(t.name, name)) return ReadTableDefinition(*pages_, t.tdef_page, codec_);
  }
  return Status::Error(Code::kNotFound, name);
}

Result<std::vector<TableDefinition>> OpenTables::AllDefinitions() {
  std::vector<TableDefinition> out{catalog_.definition};
  for (const CatalogTable& t : catalog_.tables) {
    auto def = ReadTableDefinition(*pages_, t.tdef_page, codec_);
    if (!def.ok()) return def.status();
    out.push_back(std::move(*def));
  }
  return out;
}

const std::vector<std::uint8_t>& OpenTables::bytes() const {
  return static_cast<const MemoryFile&>(pages_->file()).bytes();
}

}  // namespace azl::jet::testing
