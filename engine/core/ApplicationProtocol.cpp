#include "engine/core/ApplicationProtocol.h"

#include "engine/core/AutoreleasePool.h"

namespace engine {

ApplicationProtocol::~ApplicationProtocol() {
    // The script-engine holder is destroyed here first, once it exists.
    ReleasePoolStack::destroyInstance();
}

}  // namespace engine
