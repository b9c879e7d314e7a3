#include "cli/table_choice.h"

#include <algorithm>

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

void KeepFirstOfEach(std::vector<std::shared_ptr<TableDef>>& tables) {
  std::vector<std::shared_ptr<TableDef>> kept;
  kept.reserve(tables.size());
  for (std::shared_ptr<TableDef>& table : tables) {
    const bool again = std::any_of(kept.begin(), kept.end(), [&](const auto& earlier) {
      return earlier->Name() == table->Name();
    });
    if (!again) kept.push_back(std::move(table));
  }
  tables = std::move(kept);
}

}  // namespace azl::cli
