#pragma once

#include <cstdint>

namespace engine {

class Ref;

namespace detail {
// Called from ~Ref while a script engine is installed, so that the engine can
// drop the script object bound to a dying native object. Null otherwise.
using ScriptObjectRemover = void (*)(Ref*);
void setScriptObjectRemover(ScriptObjectRemover remover);
}  // namespace detail

// Base of every engine and game object: an intrusive reference count that
// starts at 1. Factories hand out autoreleased objects; whoever keeps one
// past the frame retains it.
class Ref {
public:
    virtual ~Ref();

    void retain() { ++_referenceCount; }
    void release();
    Ref* autorelease();

    std::uint32_t getReferenceCount() const { return _referenceCount; }
    std::uint32_t getObjectID() const { return _ID; }

    // Optional script binding; no script engine is installed by default.
    std::int32_t _scriptID = 0;
    void* _scriptObject = nullptr;

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    std::uint32_t _referenceCount = 1;
    std::uint32_t _ID = 0;
};

// Clone support for the few classes that copy themselves (actions, frames).
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace engine
