#include "dbengine/engine.h"

#include <utility>

namespace azl {

EngineError::EngineError(int number, std::string text)
    : number_(number), text_(std::move(text)) {}

}  // namespace azl
