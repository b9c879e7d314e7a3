// A database opened below the engine's top, for tests of the format and
// write layers: its pages (in memory, so a test may write to them and look
// at the bytes), its text codec and its catalog. Test-only.
#ifndef AZLEDIT_DBENGINE_TESTING_OPEN_TABLES_H_
#define AZLEDIT_DBENGINE_TESTING_OPEN_TABLES_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/catalog.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet::testing {

class OpenTables {
 public:
  // Reads the whole file into memory and opens it; `password` for an
  // Office-encrypted file.
  static Result<std::unique_ptr<OpenTables>> Open(const std::string& path,
                                                  const std::optional<std::string>& password = {});

  PageFile& pages() { return *pages_; }
  const TextCodec& codec() const { return codec_; }
  const Catalog& catalog() const { return catalog_; }

  // The definition of the table of that name (any table the catalog lists,
  // system tables included), read afresh from the pages.
  Result<TableDefinition> Definition(const std::string& name);
  // Every definition: MSysObjects' first, then the catalog's tables in order.
  Result<std::vector<TableDefinition>> AllDefinitions();

  // The file's bytes as they are now (after any writes).
  const std::vector<std::uint8_t>& bytes() const;

 private:
  OpenTables(std::unique_ptr<PageFile> pages, TextCodec codec, Catalog catalog)
      : pages_(std::move(pages)), codec_(codec), catalog_(std::move(catalog)) {}

  std::unique_ptr<PageFile> pages_;
  TextCodec codec_;
  Catalog catalog_;
};

}  // namespace azl::jet::testing

#endif  // AZLEDIT_DBENGINE_TESTING_OPEN_TABLES_H_
