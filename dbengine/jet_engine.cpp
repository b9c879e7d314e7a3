// The engine object: opens Jet 3, Jet 4 and ACE files.
#include "dbengine/jet_engine.h"

#include "dbengine/jet_database.h"

namespace azl {
namespace jet {
namespace {

// Holds the caller's environment by reference, so every database it opens reads and writes its
// file through that environment; the environment must outlive them all.
class JetEngine final : public DBEngine {
 public:
  explicit JetEngine(Env& env) : env_(env) {}

  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options) override {
    auto state = DatabaseState::Open(env_, path, options);
    // A failed open never yields a handle: its status becomes an EngineError that names the path.
    if (!state.ok()) throw ToEngineError(state.status(), path);
    return std::make_unique<JetDatabase>(std::move(*state));
  }

 private:
  Env& env_;
};

}  // namespace

std::unique_ptr<DBEngine> NewJetEngine(Env& env) { return std::make_unique<JetEngine>(env); }

}  // namespace jet

// The same engine over the default environment, the operating system's.
std::unique_ptr<DBEngine> NewJetEngine() { return jet::NewJetEngine(jet::Env::Default()); }

}  // namespace azl
