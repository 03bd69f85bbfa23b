/*
 * Runs the life of a counted object: construction numbers it and tells the watcher, the release
 * that takes the count to zero deletes it, and destruction tells the watcher and then the script
 * remover.
 */
#include "engine/core/Ref.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/AutoreleasePool.h"

namespace engine {

namespace {
// Objects are also made on the texture loader thread.
std::atomic<std::uint32_t> g_nextObjectID{0};
std::atomic<detail::ScriptObjectRemover> g_scriptObjectRemover{nullptr};
std::atomic<const detail::RefWatcher*> g_watcher{nullptr};
// A depth, not a flag: nested makeProcessWide calls keep the mark until the outermost one ends.
thread_local int t_makingProcessWide = 0;
}  // namespace

void detail::setRefWatcher(const RefWatcher* watcher) { g_watcher = watcher; }

detail::ProcessWideMaking::ProcessWideMaking() { ++t_makingProcessWide; }
detail::ProcessWideMaking::~ProcessWideMaking() { --t_makingProcessWide; }

void detail::setScriptObjectRemover(ScriptObjectRemover remover) { g_scriptObjectRemover = remover; }

Ref::Ref() : _ID(++g_nextObjectID) {
    if (const detail::RefWatcher* watcher = g_watcher.load()) watcher->made(this, t_makingProcessWide > 0);
}

// The derived parts are already gone here, so classNameOf called from either hook would name Ref.
Ref::~Ref() {
    if (const detail::RefWatcher* watcher = g_watcher.load()) watcher->gone(this);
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

std::string classNameOf(const Ref& ref) {
    const char* mangled = typeid(ref).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    // The demangler allocates with malloc; name holds its own copy, and freeing null does nothing.
    std::free(readable);
    return name;
}

}  // namespace engine
