#include "cli/table_choice.h"

namespace azl::cli {

std::vector<std::shared_ptr<TableDef>> ListedTables(Database& db) {
  std::vector<std::shared_ptr<TableDef>> listed;
  for (std::shared_ptr<TableDef>& table : db.TableDefs()) {
    if (!IsSystemTableName(table->Name())) listed.push_back(std::move(table));
  }
  return listed;
}

std::vector<std::shared_ptr<TableDef>> ChosenTables(Database& db,
                                                    const std::vector<std::string>& names) {
  if (names.empty()) return ListedTables(db);
  std::vector<std::shared_ptr<TableDef>> chosen;
  chosen.reserve(names.size());
  for (const std::string& name : names) chosen.push_back(db.FindTableDef(name));
  return chosen;
}

}  // namespace azl::cli
