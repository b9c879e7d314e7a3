// Placeholder until the Jet reader lands: every open fails cleanly.
#include "dbengine/engine.h"

namespace azl {
namespace {

class JetEngine final : public DBEngine {
 public:
  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions&) override {
    throw EngineError(ErrorNumber::kNotDatabase,
                      "Cannot open '" + path + "': the engine is not built yet.");
  }
};

}  // namespace

std::unique_ptr<DBEngine> NewJetEngine() { return std::make_unique<JetEngine>(); }

}  // namespace azl
