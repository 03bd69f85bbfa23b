#pragma once

namespace engine {

// Process-wide state of a layer above the director (a cache, a library's
// handle) that must be given up at the director's end, while the GL
// context, the program caches and the file utilities are still there. The
// layer registers its hook when it makes that state, so that the director
// needs to know nothing of it. Main thread only, like the director.
using PurgeHook = void (*)();

// Adds a hook for the next purge; one already waiting is not added twice.
void addPurgeHook(PurgeHook hook);

// Runs each waiting hook once, the last registered first, and forgets them
// all (the director's purge). A hook that makes its state again registers
// for the next purge.
void runPurgeHooks();

}  // namespace engine
