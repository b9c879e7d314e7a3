// The question after an "UpDate" that disallowed zero-length strings: the
// fields it turned off may still hold them, and Access refuses such a row
// the next time anyone edits it, far from the cause. The question counts
// them through the engine's dry run, the path the change itself takes, so
// the numbers it gives are what Yes changes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/vetra.h"

namespace azl {
namespace {

std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string Question(std::uint64_t rows, std::size_t fields) {
  const bool one = rows == 1;
  return Counted(rows, "row", "rows") + " in " + Counted(fields, "field", "fields") +
         (one ? " still holds a zero-length string" : " still hold zero-length strings") +
         ", which " + (fields == 1 ? "this field no longer allows" : "these fields no longer allow") +
         ". Access will refuse " + (one ? "that row" : "those rows") +
         " when " + (one ? "it is" : "they are") + " next edited.\n\n" +
         (one ? "Change it to Null now?" : "Change them to Null now?");
}

}  // namespace

std::vector<TableSettings> Vetra::Disallowing(const std::vector<TableSettings>& writes) {
  std::vector<TableSettings> out;
  for (const TableSettings& t : writes) {
    TableSettings off{t.table, {}};
    for (const FieldSetting& s : t.settings) {
      if (s.value == kFalse) off.settings.push_back(s);
    }
    if (!off.settings.empty()) out.push_back(std::move(off));
  }
  return out;
}

void Vetra::OfferEmptyToNull(const std::vector<TableSettings>& disallowed) {
  HandlerScope scope(*this);
  std::uint64_t rows = 0;
  std::size_t fields = 0;
  std::vector<std::pair<std::shared_ptr<TableDef>, std::vector<std::string>>> holding;
  for (const TableSettings& t : disallowed) {
    std::vector<std::string> names;
    for (const FieldSetting& s : t.settings) names.push_back(s.field);
    const EmptyToNullResult planned = t.table->EmptyToNull(names, /*dry_run=*/true);
    std::vector<std::string> with_strings;
    for (const NulledField& n : planned.nulled) {
      if (n.count == 0) continue;
      rows += n.count;
      ++fields;
      with_strings.push_back(n.field);
    }
    if (!with_strings.empty()) holding.emplace_back(t.table, std::move(with_strings));
  }
  if (fields == 0 || !c_.Msg.AskYesNo(Question(rows, fields))) return;

  std::string passed_over;
  for (auto& [table, names] : holding) {
    for (const PassedOverField& p : table->EmptyToNull(names, /*dry_run=*/false).passed_over) {
      passed_over += table->Name() + ": " + p.reason + '\n';
    }
  }
  OpenDbOrThrow().Flush();
  // What the dry run did not pass over it will not pass over now, unless
  // the file changed meanwhile; should it have, the user learns which.
  if (!passed_over.empty()) c_.Msg.Show("These fields were left as they are:\n" + passed_over);
}

}  // namespace azl
