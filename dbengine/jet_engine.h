// The Jet engine over an environment of the caller's (os/env.h): for tests
// that open databases through files in memory or a faulty environment.
// Everyone else uses NewJetEngine() (engine.h), over the operating system's.
#ifndef AZLEDIT_DBENGINE_JET_ENGINE_H_
#define AZLEDIT_DBENGINE_JET_ENGINE_H_

#include <memory>

#include "dbengine/engine.h"
#include "dbengine/os/env.h"

namespace azl::jet {

// REQUIRES: env outlives the engine and every database it opens.
std::unique_ptr<DBEngine> NewJetEngine(Env& env);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_ENGINE_H_
