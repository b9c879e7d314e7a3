#include "dbengine/engine.h"

#include <algorithm>
#include <utility>

namespace azl {

NumberedError::NumberedError(int number, std::string text)
    : number_(number), text_(std::move(text)) {}

namespace {

// The fields the settings name, in order; throws for a name that is no
// field of the table, a field named twice, or one without AllowZeroLength.
std::vector<Field*> Targets(TableDef& table, const std::vector<std::shared_ptr<Field>>& fields,
                            const std::vector<FieldSetting>& settings) {
  std::vector<Field*> targets;
  for (const FieldSetting& s : settings) {
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const auto& f) { return NamesEqual(f->Name(), s.field); });
    if (it == fields.end()) {
      throw EngineError(ErrorNumber::kItemNotFound,
                        "No field named '" + s.field + "' in table '" + table.Name() + "'.");
    }
    if (std::find(targets.begin(), targets.end(), it->get()) != targets.end()) {
      throw EngineError(ErrorNumber::kInvalidOperation, "The field " + s.field + " is named twice.");
    }
    const FieldType type = (*it)->Type();
    if (type != kTypeText && type != kTypeMemo) {
      throw EngineError(ErrorNumber::kInvalidOperation,
                        "AllowZeroLength applies to text and memo fields only, not to " +
                            (*it)->Name() + ".");
    }
    if (!(*it)->HasAllowZeroLength()) {  // a calculated field
      throw EngineError(ErrorNumber::kInvalidOperation,
                        "The field " + s.field + " has no AllowZeroLength.");
    }
    targets.push_back(it->get());
  }
  return targets;
}

}  // namespace

void TableDef::SetAllowZeroLengths(const std::vector<FieldSetting>& settings) {
  const std::vector<std::shared_ptr<Field>> fields = Fields();
  const std::vector<Field*> targets = Targets(*this, fields, settings);
  for (std::size_t i = 0; i < settings.size(); ++i) targets[i]->SetAllowZeroLength(settings[i].value);
}

void TableDef::CheckAllowZeroLengths(const std::vector<FieldSetting>& settings) {
  Targets(*this, Fields(), settings);
}

}  // namespace azl
