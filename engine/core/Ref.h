#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Ref;

namespace detail {
// Called from ~Ref while a script engine is installed, so that the engine can
// drop the script object bound to a dying native object. Null otherwise.
using ScriptObjectRemover = void (*)(Ref*);
void setScriptObjectRemover(ScriptObjectRemover remover);

// Told of every object as it is made and as it goes, on the thread that
// makes or frees it, while one is set: a test program checks with it that
// what each test made is gone when the test ends. processWide: made while a
// process-wide object was being made (makeProcessWide). Null in the program.
struct RefWatcher {
    void (*made)(Ref* ref, bool processWide);
    void (*gone)(Ref* ref);
};
void setRefWatcher(const RefWatcher* watcher);

// While one lives on a thread, what that thread makes belongs to the process.
class ProcessWideMaking {
public:
    ProcessWideMaking();
    ~ProcessWideMaking();
    ProcessWideMaking(const ProcessWideMaking&) = delete;
    ProcessWideMaking& operator=(const ProcessWideMaking&) = delete;
};
}  // namespace detail

// Makes an object that lives from its first use to the process's end (a
// shared instance, never freed), with whatever it makes as it is made:
// these are the process's, not the work's that first asked for them, when
// what a piece of work leaves behind is counted. make() returns the object.
template <typename Make>
auto makeProcessWide(Make make) {
    detail::ProcessWideMaking making;
    return make();
}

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

// The object's class as the code names it ("GamePlay::GamePlayScene"), for
// reports and checks.
std::string classNameOf(const Ref& ref);

// Clone support for the few classes that copy themselves (actions, frames).
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace engine
