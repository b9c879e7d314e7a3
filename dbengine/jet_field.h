// A field of a table of an open Jet database: the public Field handle.
// Thin: it reads through the database state and converts its statuses to
// EngineError (to_engine_error.h); writes go to the committer.
#ifndef AZLEDIT_DBENGINE_JET_FIELD_H_
#define AZLEDIT_DBENGINE_JET_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dbengine/database_state.h"
#include "dbengine/engine.h"
#include "dbengine/format/table_def.h"

namespace azl::jet {

class JetField final : public Field {
 public:
  JetField(std::shared_ptr<DatabaseState> state, std::size_t table, const ColumnDef& column);

  FieldType Type() const override;
  const std::string& Name() const override;
  Truth AllowZeroLength() const override;
  bool AllowZeroLengthStored() const override;

 protected:
  FieldFacts Facts() const override;
  WriteAccess Access() const override;
  void WriteAllowZeroLength(bool value) override;

 private:
  // This field's descriptor in the current definition; throws when it is
  // gone.
  const ColumnDef& Column() const;
  std::optional<bool> Stored() const;

  // The table's index in the database as now read: found again by name
  // after the database was read afresh (DatabaseState::generation), as is
  // the column (Column()).
  std::size_t Table() const;

  std::shared_ptr<DatabaseState> state_;
  mutable std::size_t table_;
  mutable std::uint64_t generation_;
  std::string table_name_;
  // The descriptor (with its calculated, fixed and compressed flags) is
  // the current definition's column of this number (Column()).
  mutable std::uint16_t column_number_;
  std::string name_;
  std::uint32_t name_hash_;
  bool calculated_;
  FieldType stored_type_;  // the type the column stores
  // A calculated field's type is read from its table's blob on first use.
  mutable std::optional<FieldType> type_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_FIELD_H_
