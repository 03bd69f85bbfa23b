/*
 * Returns a fixed string literal, valid for the whole run.
 */
#include "engine/core/EngineVersion.h"

namespace engine {

const char* getEngineVersion() { return "engine 3.2"; }

}  // namespace engine
