#include "engine/core/Device.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/Settings.h"

namespace engine {

int Device::getDPI() {
    static int dpi = -1;
    if (dpi < 0) dpi = platform::dpiFor(platform::deviceIdiom(), platform::screenScale());
    return dpi;
}

void Device::setAccelerometerEnabled(bool enabled) { platform::AccelerometerFeed::getInstance()->setEnabled(enabled); }

void Device::setAccelerometerInterval(float interval) {
    platform::AccelerometerFeed::getInstance()->setInterval(interval);
}

void Device::releaseFreedMemory() { malloc_trim(0); }

namespace {

// What returnLargeBlocksAtOnce set, to set back after a touched block's
// hand-over; the allocator's own defaults until it is called.
std::atomic<int> g_largeBlockBytes{128 * 1024};
std::atomic<int> g_topKeptBytes{128 * 1024};
// One hand-over at a time: each sets the thresholds and sets them back.
std::mutex g_handOverMutex;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSteerable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSteerable = false;
#else
constexpr bool kSteerable = true;
#endif
#else
constexpr bool kSteerable = true;
#endif

// While this is set, a block of any size a picture has comes from this
// thread's heap and a freed one stays there.
constexpr int kHeapBlockBytes = 32 * 1024 * 1024;
constexpr int kHeapKeptBytes = 64 * 1024 * 1024;

void keepLargeBlocksInHeap() {
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
}

void returnLargeBlocksAsSet() {
    mallopt(M_MMAP_THRESHOLD, g_largeBlockBytes.load());
    mallopt(M_TRIM_THRESHOLD, g_topKeptBytes.load());
}

}  // namespace

bool Device::TouchedBlock::available() { return kSteerable; }

Device::TouchedBlock::TouchedBlock(std::size_t bytes) {
    if (!kSteerable || bytes == 0 || bytes > static_cast<std::size_t>(kHeapBlockBytes)) return;
    {
        // Only the allocation itself comes from the heap; other threads'
        // large blocks meanwhile still go back at once.
        std::lock_guard<std::mutex> lock(g_handOverMutex);
        keepLargeBlocksInHeap();
        _block = std::malloc(bytes);
        returnLargeBlocksAsSet();
    }
    if (_block != nullptr) std::memset(_block, 0, bytes);
}

void Device::TouchedBlock::handOver() {
    if (_block == nullptr || _handedOver) return;
    g_handOverMutex.lock();
    keepLargeBlocksInHeap();
    // Freed while a freed block stays in the heap: its pages stay touched
    // for the next large request, which the thresholds also send to the heap.
    std::free(_block);
    _block = nullptr;
    _handedOver = true;
}

Device::TouchedBlock::~TouchedBlock() {
    if (_handedOver) {
        returnLargeBlocksAsSet();
        g_handOverMutex.unlock();
    } else {
        std::free(_block);
    }
}

void Device::returnLargeBlocksAtOnce(std::size_t largeBlockBytes) {
    // A threshold that is set stays put: the allocator no longer raises it
    // as large blocks come and go. Setting it also fixes the trim threshold,
    // which would otherwise fall to its small default: the working memory
    // of a frame grows and shrinks at the top of the heap, and giving it
    // back every time it shrinks cost a system call and fresh pages in every
    // frame. Up to 2 MB of it is kept at the top; more goes back as it is
    // freed (kept up to 32 MB, the whole game's peak was no lower).
    constexpr int kTopKeptBytes = 2 * 1024 * 1024;
    const int bytes = static_cast<int>(std::min<std::size_t>(largeBlockBytes, INT_MAX));
    std::lock_guard<std::mutex> lock(g_handOverMutex);
    g_largeBlockBytes = bytes;
    g_topKeptBytes = kTopKeptBytes;
    mallopt(M_MMAP_THRESHOLD, bytes);
    mallopt(M_TRIM_THRESHOLD, kTopKeptBytes);
}

}  // namespace engine
