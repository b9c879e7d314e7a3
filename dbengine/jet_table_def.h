// A table of an open Jet database: the public TableDef handle. Thin: it
// reads through the database state, converts its statuses to EngineError
// (to_engine_error.h), and hands checked writes to the committer.
#ifndef AZLEDIT_DBENGINE_JET_TABLE_DEF_H_
#define AZLEDIT_DBENGINE_JET_TABLE_DEF_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/database_state.h"
#include "dbengine/engine.h"
#include "dbengine/write/property_writer.h"

namespace azl::jet {

class JetTableDef final : public TableDef {
 public:
  JetTableDef(std::shared_ptr<DatabaseState> state, std::size_t table);

  const std::string& Name() const override;
  std::vector<std::shared_ptr<Field>> Fields() override;
  std::vector<EmptyValueCount> CountEmptyValues() override;

 protected:
  std::optional<std::size_t> FindField(std::string_view name) override;
  FieldFacts DescribeField(std::size_t position) override;
  WriteAccess Access() const override;
  TableKey Key() const override { return {state_.get(), table_}; }
  void WriteAllowZeroLengths(const std::vector<FieldWrite>& writes) override;
  void PlanAllowZeroLengths(const std::vector<FieldWrite>& writes) override;
  NullRule NullRuleOf(std::size_t position) override;
  EmptyToNullResult ConvertEmptyToNull(const std::vector<std::size_t>& fields,
                                       bool dry_run) override;

 private:
  const TableDefinition& Definition() const;

  std::shared_ptr<DatabaseState> state_;
  std::size_t table_;
  std::string name_;
};

// The columns checked writes name, by their positions in the table's
// definition (as DescribeFields gave them).
Result<std::vector<ColumnSetting>> ColumnSettings(DatabaseState& state, std::size_t table,
                                                  const std::vector<FieldWrite>& writes);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_TABLE_DEF_H_
