#include "engine/core/Ref.h"

#include <atomic>

#include "engine/core/AutoreleasePool.h"

namespace engine {

namespace {
// Objects are also made on the texture loader thread.
std::atomic<std::uint32_t> g_nextObjectID{0};
std::atomic<detail::ScriptObjectRemover> g_scriptObjectRemover{nullptr};
}  // namespace

void detail::setScriptObjectRemover(ScriptObjectRemover remover) { g_scriptObjectRemover = remover; }

Ref::Ref() : _ID(++g_nextObjectID) {}

Ref::~Ref() {
    if (auto remover = g_scriptObjectRemover.load()) {
        remover(this);
    }
}

void Ref::release() {
    --_referenceCount;
    if (_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    ReleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace engine
