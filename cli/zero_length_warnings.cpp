/*
 * Counts the table's values once, then finds each setting's field among the counts with NamesEqual
 * and warns on context.err when its zero-length count is above zero. An EngineError from the count
 * becomes one warning naming the table.
 */
#include "cli/zero_length_warnings.h"

#include <algorithm>

#include "cli/escape.h"

namespace azl::cli {

void WarnOfZeroLengthStrings(const CommandContext& context, TableDef& table,
                             const std::vector<FieldSetting>& settings) {
  std::vector<EmptyValueCount> counts;
  try {
    counts = table.CountEmptyValues();
  } catch (const EngineError& error) {
    context.err << "azl: " << EscapedMessage(context.invocation.file)
                << ": warning: cannot count the zero-length strings of "
                << EscapedMessage(table.Name()) << ": " << EscapedMessage(error.text())
                << " (error " << error.number() << ")\n";
    // The function returns normally here, so the caller goes on to make its change.
    return;
  }
  for (const FieldSetting& setting : settings) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const EmptyValueCount& c) {
      return NamesEqual(c.field, setting.field);
    });
    // A field missing from the counts, or with a count of zero, gets no line.
    if (it == counts.end() || it->zero_length == 0) continue;
    context.err << "azl: " << EscapedMessage(context.invocation.file)
                << ": warning: " << EscapedField(table.Name()) << '\t'
                << EscapedField(it->field) << '\t' << it->zero_length
                << (it->zero_length == 1 ? " row holds" : " rows hold")
                << " a zero-length string\n";
  }
}

}  // namespace azl::cli
