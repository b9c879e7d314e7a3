// azl tables and azl fields.
#include <memory>
#include <optional>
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

// NULLS and EMPTY, tab-separated; "-" for a field without counts (a
// calculated one).
void AppendCountColumns(std::string& line, const EmptyValueCount* count) {
  line.push_back('\t');
  line.append(count ? std::to_string(count->nulls) : "-");
  line.push_back('\t');
  line.append(count ? std::to_string(count->zero_length) : "-");
}

// "nulls" and "empty"; null for a field without counts.
void AppendCountMembers(std::string& element, const EmptyValueCount* count) {
  element.append(",\"nulls\":");
  element.append(count ? std::to_string(count->nulls) : "null");
  element.append(",\"empty\":");
  element.append(count ? std::to_string(count->zero_length) : "null");
}

// An engine error that ends one table's part, not the command: reported
// the way the command's own errors are.
void ReportError(const CommandContext& context, const EngineError& error) {
  context.out.flush();
  context.err << "azl: " << EscapedMessage(context.invocation.file) << ": "
              << EscapedMessage(error.text()) << " (error " << error.number() << ")\n";
}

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
  const bool json = context.invocation.json;
  std::optional<JsonArrayWriter> array;
  if (json) array.emplace(context.out, "fields");
  std::string line;
  std::vector<EmptyValueCount> counts;
  int status = 0;
  for (const auto& table : tables) {
    const std::string table_name = EscapedField(table->Name());
    if (context.invocation.count) {
      // Damage in one table's rows is reported and the other tables are
      // still listed and counted; the command fails at the end.
      try {
        counts = table->CountEmptyValues();
      } catch (const EngineError& error) {
        ReportError(context, error);
        status = 1;
        continue;
      }
    }
    std::size_t next_count = 0;
    for (const auto& field : table->Fields()) {
      const FieldType type = field->Type();
      if (!IsTextOrMemo(type)) continue;
      // The counts come in field order, for the fields that have
      // AllowZeroLength; a calculated field has none.
      const EmptyValueCount* count = nullptr;
      if (context.invocation.count && next_count < counts.size() &&
          counts[next_count].field == field->Name()) {
        count = &counts[next_count++];
      }
      if (!json) {
        line.assign(table_name);
        line.push_back('\t');
        line.append(EscapedField(field->Name()));
        line.push_back('\t');
        line.append(KindWord(type));
        line.push_back('\t');
        line.append(TruthWord(field->AllowZeroLength()));
        if (context.invocation.count) AppendCountColumns(line, count);
        line.push_back('\n');
        context.out << line;
        continue;
      }
      std::string& element = array->Next();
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
      if (context.invocation.count) AppendCountMembers(element, count);
      element.push_back('}');
      array->Commit();
    }
  }
  if (json) array->Finish();
  return status;
}

}  // namespace azl::cli
