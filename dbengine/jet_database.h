// An open Jet 3 / Jet 4 / ACE database behind the public Database
// interface: the handle. It is thin: the state it shares with its tables'
// and fields' handles (database_state.h) does the work, through its parts
// (opening, the property cache, the committer), and returns statuses that
// the handles turn into EngineError (to_engine_error.h).
#ifndef AZLEDIT_DBENGINE_JET_DATABASE_H_
#define AZLEDIT_DBENGINE_JET_DATABASE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/database_state.h"
#include "dbengine/engine.h"
#include "dbengine/jet_field.h"
#include "dbengine/jet_table_def.h"
#include "dbengine/to_engine_error.h"

namespace azl::jet {

class JetDatabase final : public Database {
 public:
  explicit JetDatabase(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
  ~JetDatabase() override;

  const std::string& Path() const override { return state_->path(); }
  bool IsOpen() const override { return state_->is_open(); }
  bool IsReadOnly() const override { return state_->read_only(); }
  void Close() override { state_->Close(); }
  std::vector<std::shared_ptr<TableDef>> TableDefs() override;
  std::shared_ptr<TableDef> FindTableDef(std::string_view name) override;
  void Flush() override;
  std::string SharingNote() const override { return state_->sharing_note(); }
  void ConfirmUnchanged() override;

  DatabaseState& state() { return *state_; }

 protected:
  const void* Identity() const override { return state_.get(); }
  void WriteBulk(const BulkWrite& bulk) override;

 private:
  std::shared_ptr<DatabaseState> state_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_DATABASE_H_
