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
  TableKey Key() const override { return {state_.get(), Table()}; }
  void WriteAllowZeroLengths(const std::vector<FieldWrite>& writes) override;
  void PlanAllowZeroLengths(const std::vector<FieldWrite>& writes) override;
  NullRule NullRuleOf(std::size_t position) override;
  EmptyToNullResult ConvertEmptyToNull(const std::vector<std::size_t>& fields,
                                       bool dry_run) override;

 private:
  const TableDefinition& Definition() const;
  // The table's index in the database as now read: found again by name
  // after the database was read afresh (DatabaseState::generation).
  std::size_t Table() const;

  std::shared_ptr<DatabaseState> state_;
  mutable std::size_t table_;
  mutable std::uint64_t generation_;
  std::string name_;
};

// A write's settings by name, as a handle's checks found them, so that the
// write finds them again when its moment read the database afresh.
struct NamedWrites {
  std::string table;
  std::vector<std::pair<std::string, bool>> fields;
};
Result<NamedWrites> NameWrites(DatabaseState& state, std::size_t table,
                               const std::vector<FieldWrite>& writes);
// The table and positions of the named settings in the database as now
// read. Errors: kGone (the table or a field is no longer there, named),
// kInvalidArgument (a field no longer has AllowZeroLength).
Result<std::pair<std::size_t, std::vector<FieldWrite>>> FindAgain(DatabaseState& state,
                                                                  const NamedWrites& named);

// The columns checked writes name, by their positions in the table's
// definition (as DescribeFields gave them).
Result<std::vector<ColumnSetting>> ColumnSettings(DatabaseState& state, std::size_t table,
                                                  const std::vector<FieldWrite>& writes);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_TABLE_DEF_H_
