#include "dbengine/jet_database.h"

#include <utility>

namespace azl::jet {

JetDatabase::~JetDatabase() { state_->Close(); }

std::vector<std::shared_ptr<TableDef>> JetDatabase::TableDefs() {
  RequireOpen(*state_);
  std::vector<std::shared_ptr<TableDef>> out;
  out.reserve(state_->sorted_tables().size());
  for (std::size_t i : state_->sorted_tables()) {
    out.push_back(std::make_shared<JetTableDef>(state_, i));
  }
  return out;
}

std::shared_ptr<TableDef> JetDatabase::FindTableDef(std::string_view name) {
  RequireOpen(*state_);
  auto i = state_->FindTable(name);
  if (!i) {
    throw EngineError(ErrorNumber::kItemNotFound, "No table named '" + std::string(name) +
                                                      "' in " + Quoted(state_->path()) + ".");
  }
  return std::make_shared<JetTableDef>(state_, *i);
}

void JetDatabase::WriteBulk(const BulkWrite& bulk) {
  if (bulk.tables.empty()) return;
  RequireOpen(*state_);
  // The whole bulk write is one moment: its tables' changes share their
  // syncs, and no other user joins between them.
  // Should the moment read the database afresh (another program changed
  // it since it was listed), the tables and fields are found again by name.
  std::vector<NamedWrites> named;
  named.reserve(bulk.tables.size());
  for (const BulkWrite::Table& t : bulk.tables) {
    auto n = NameWrites(*state_, t.table, t.writes);
    if (!n.ok()) Raise(n.status(), *state_);
    named.push_back(std::move(*n));
  }
  const std::uint64_t listed = state_->generation();
  const WriteMoment moment(*state_);
  if (!moment.status().ok()) Raise(moment.status(), *state_);
  BulkWrite fresh;
  if (state_->generation() != listed) {
    // Every table is found before anything is written: a plan is never
    // partly made from the old picture.
    for (const NamedWrites& n : named) {
      auto found = FindAgain(*state_, n);
      if (!found.ok()) Raise(found.status(), *state_);
      fresh.tables.push_back({found->first, std::move(found->second)});
    }
  }
  const std::vector<BulkWrite::Table>& tables =
      state_->generation() != listed ? fresh.tables : bulk.tables;
  Committer& committer = state_->committer();
  Status refused = Status::Ok();
  for (const BulkWrite::Table& t : tables) {
    auto settings = ColumnSettings(*state_, t.table, t.writes);
    refused = settings.ok() ? committer.Add(t.table, std::move(*settings)) : settings.status();
    if (!refused.ok()) break;
  }
  // The tables before a refused one are written, as if set one at a time;
  // a failure of that write is the one to report, unless it only failed to
  // give space back and a refusal is to be reported anyway.
  const Status written = committer.WriteBatch();
  const bool refusal_reported = !refused.ok() || bulk.refusal_follows;
  if (!written.ok() && (!refusal_reported || written.code() != Code::kAfterCommit)) {
    Raise(written, *state_);
  }
  if (!refused.ok()) Raise(refused, *state_);
}

void JetDatabase::Flush() {
  RequireOpen(*state_);
  if (state_->read_only()) return;
  // Making our writes durable needs no one else kept out, and says so if
  // the path no longer leads to the file they went to. Giving back the
  // space they left behind is a write: without the database whole it waits
  // for a later flush (and is merely unused space meanwhile).
  const Status synced = state_->committer().Sync();
  if (!synced.ok()) Raise(synced, *state_);
  if (!state_->committer().HasRowsToFree()) return;
  const WriteMoment moment(*state_);
  if (!moment.status().ok()) return;
  const Status freed = state_->committer().FreeSynced();
  if (!freed.ok()) Raise(freed, *state_);
}

void JetDatabase::ConfirmUnchanged() {
  RequireOpen(*state_);
  const Status s = state_->CheckListingUnchanged();
  if (!s.ok()) Raise(s, *state_);
}

}  // namespace azl::jet
