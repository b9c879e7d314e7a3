#include "cli/table_choice.h"

#include <string_view>
#include <unordered_set>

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
  // A set of the names kept, not a search through them: a command line may
  // name tens of thousands of tables.
  std::unordered_set<std::string_view> seen;
  seen.reserve(tables.size());
  std::vector<std::shared_ptr<TableDef>> kept;
  kept.reserve(tables.size());
  for (std::shared_ptr<TableDef>& table : tables) {
    // The name lives as long as the table, which `kept` holds.
    if (seen.insert(table->Name()).second) kept.push_back(std::move(table));
  }
  tables = std::move(kept);
}

}  // namespace azl::cli
