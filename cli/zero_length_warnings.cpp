#include "cli/zero_length_warnings.h"

#include <algorithm>

namespace azl::cli {

void WarnOfZeroLengthStrings(const CommandContext& context, TableDef& table,
                             const std::vector<FieldSetting>& settings) {
  std::vector<EmptyValueCount> counts;
  try {
    counts = table.CountEmptyValues();
  } catch (const EngineError& error) {
    context.err << "azl: " << context.invocation.file << ": warning: cannot count the "
                << "zero-length strings of " << table.Name() << ": " << error.text()
                << " (error " << error.number() << ")\n";
    return;
  }
  for (const FieldSetting& setting : settings) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const EmptyValueCount& c) {
      return NamesEqual(c.field, setting.field);
    });
    if (it == counts.end() || it->zero_length == 0) continue;
    context.err << "azl: " << context.invocation.file << ": warning: " << table.Name() << '\t'
                << it->field << '\t' << it->zero_length
                << (it->zero_length == 1 ? " row holds" : " rows hold")
                << " a zero-length string\n";
  }
}

}  // namespace azl::cli
