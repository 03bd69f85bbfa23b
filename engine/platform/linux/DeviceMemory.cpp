// The device's memory calls stand apart from the rest of the device: they
// use the C library alone, so that a test program built without the
// sanitizers (whose allocator hides the resident size) can take this file
// and nothing else of the engine.
#include <malloc.h>

#include <algorithm>
#include <climits>

#include "engine/core/Device.h"

namespace engine {

void Device::releaseFreedMemory() { malloc_trim(0); }

void Device::returnLargeBlocksAtOnce(std::size_t largeBlockBytes) {
    // A threshold that is set stays put: the allocator no longer raises it
    // as large blocks come and go. Setting it also fixes the trim threshold,
    // which would otherwise fall to its small default: the working memory
    // of a frame grows and shrinks at the top of the heap, and giving it
    // back every time it shrinks cost a system call and fresh pages in every
    // frame. Up to 2 MB of it is kept at the top; more goes back as it is
    // freed (keeping more did not lower the whole game's peak).
    constexpr int kTopKeptBytes = 2 * 1024 * 1024;
    const int bytes = static_cast<int>(std::min<std::size_t>(largeBlockBytes, INT_MAX));
    mallopt(M_MMAP_THRESHOLD, bytes);
    mallopt(M_TRIM_THRESHOLD, kTopKeptBytes);
}

}  // namespace engine
