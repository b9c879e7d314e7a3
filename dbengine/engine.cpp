#include "dbengine/engine.h"

#include <algorithm>
#include <utility>

namespace azl {

EngineError::EngineError(int number, std::string text)
    : number_(number), text_(std::move(text)) {}

void TableDef::SetAllowZeroLengths(const std::vector<FieldSetting>& settings) {
  const std::vector<std::shared_ptr<Field>> fields = Fields();
  std::vector<Field*> targets;
  for (const FieldSetting& s : settings) {
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const auto& f) { return f->Name() == s.field; });
    if (it == fields.end()) {
      throw EngineError(ErrorNumber::kItemNotFound,
                        "No field named '" + s.field + "' in table '" + Name() + "'.");
    }
    targets.push_back(it->get());
  }
  for (std::size_t i = 0; i < settings.size(); ++i) targets[i]->SetAllowZeroLength(settings[i].value);
}

}  // namespace azl
