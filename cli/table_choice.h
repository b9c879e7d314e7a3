// Which tables a command works on.
//
// The listed tables are those the window's table list shows: every table
// definition the engine enumerates, in the engine's order, except the
// system tables (IsSystemTableName).
#ifndef AZLEDIT_CLI_TABLE_CHOICE_H_
#define AZLEDIT_CLI_TABLE_CHOICE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/engine.h"

namespace azl::cli {

// Every listed table, in the engine's order.
std::vector<std::shared_ptr<TableDef>> ListedTables(Database& db);

// The tables named, in the order given, looked up with FindTableDef (so an
// unknown name throws EngineError before any table is worked on); with no
// names, every listed table. A name given explicitly is used even if it
// would be hidden from the list.
std::vector<std::shared_ptr<TableDef>> ChosenTables(Database& db,
                                                    const std::vector<std::string>& names);

// Drops a table named again (in another case, say), keeping it where it was
// first named: a command that changes tables changes each once.
void KeepFirstOfEach(std::vector<std::shared_ptr<TableDef>>& tables);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_TABLE_CHOICE_H_
