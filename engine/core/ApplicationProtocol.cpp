#include "engine/core/ApplicationProtocol.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/ScriptEngineManager.h"

namespace engine {

ApplicationProtocol::~ApplicationProtocol() {
    // The script-engine holder goes first: an installed engine must not hear
    // of the objects that the pools release while they are taken down.
    ScriptEngineManager::destroyInstance();
    ReleasePoolStack::destroyInstance();
}

}  // namespace engine
