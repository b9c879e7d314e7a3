// The engine object: opens Jet 3, Jet 4 and ACE files.
#include "dbengine/engine.h"
#include "dbengine/jet_database.h"

namespace azl {
namespace {

class JetEngine final : public DBEngine {
 public:
  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options) override {
    auto state = jet::DatabaseState::Open(path, options);
    if (!state.ok()) throw jet::ToEngineError(state.status(), path);
    return std::make_unique<jet::JetDatabase>(std::move(*state));
  }
};

}  // namespace

std::unique_ptr<DBEngine> NewJetEngine() { return std::make_unique<JetEngine>(); }

}  // namespace azl
