// azl tables and azl fields.
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/escape.h"
#include "cli/field_kind.h"
#include "cli/json.h"
#include "cli/table_choice.h"

namespace azl::cli {
namespace {

// Writes a JSON array one element per line, so that a large listing can be
// read (and diffed) line by line:  {"key":[\n e1,\n e2\n]}  or  {"key":[]}.
// The array is closed only by Finish(), not on destruction: if an engine
// error ends the listing early, the output stays visibly incomplete rather
// than passing for a whole, valid document.
class JsonArrayWriter {
 public:
  JsonArrayWriter(std::ostream& out, std::string_view key) : out_(out) {
    out_ << "{\"" << key << "\":[";
  }
  void Finish() { out_ << (empty_ ? "]}\n" : "\n]}\n"); }

  // Returns the buffer the caller fills with one element.
  std::string& Next() {
    element_.assign(empty_ ? "\n" : ",\n");
    empty_ = false;
    return element_;
  }
  void Commit() { out_ << element_; }

 private:
  std::ostream& out_;
  std::string element_;
  bool empty_ = true;
};

}  // namespace

int RunTables(const CommandContext& context) {
  std::vector<std::shared_ptr<TableDef>> tables = ListedTables(context.db);
  if (!context.invocation.json) {
    for (const auto& table : tables) context.out << EscapedField(table->Name()) << '\n';
    return 0;
  }
  JsonArrayWriter array(context.out, "tables");
  for (const auto& table : tables) {
    AppendJsonString(array.Next(), table->Name());
    array.Commit();
  }
  array.Finish();
  return 0;
}

int RunFields(const CommandContext& context) {
  // Every table is looked up before anything is printed, so an unknown name
  // fails the command without a partial listing.
  std::vector<std::shared_ptr<TableDef>> tables =
      ChosenTables(context.db, context.invocation.tables);
  if (!context.invocation.json) {
    std::string line;
    for (const auto& table : tables) {
      const std::string table_name = EscapedField(table->Name());
      for (const auto& field : table->Fields()) {
        const FieldType type = field->Type();
        if (!IsTextOrMemo(type)) continue;
        line.assign(table_name);
        line.push_back('\t');
        line.append(EscapedField(field->Name()));
        line.push_back('\t');
        line.append(KindWord(type));
        line.push_back('\t');
        line.append(TruthWord(field->AllowZeroLength()));
        line.push_back('\n');
        context.out << line;
      }
    }
    return 0;
  }
  JsonArrayWriter array(context.out, "fields");
  for (const auto& table : tables) {
    for (const auto& field : table->Fields()) {
      const FieldType type = field->Type();
      if (!IsTextOrMemo(type)) continue;
      std::string& element = array.Next();
      element.append("{\"table\":");
      AppendJsonString(element, table->Name());
      element.append(",\"field\":");
      AppendJsonString(element, field->Name());
      element.append(",\"type\":\"");
      element.append(KindWord(type));
      element.append("\",\"allowZeroLength\":");
      element.append(field->AllowZeroLength() != kFalse ? "true" : "false");
      element.append(",\"stored\":");
      element.append(field->AllowZeroLengthStored() ? "true" : "false");
      element.push_back('}');
      array.Commit();
    }
  }
  array.Finish();
  return 0;
}

}  // namespace azl::cli
