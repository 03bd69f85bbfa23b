#include "engine/core/Device.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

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

namespace {
std::atomic<bool> g_workersBehindFrames{false};

// Ten steps of niceness: the scheduler then weighs a worker at about a tenth
// of the main thread, so a frame that shares its core keeps nine tenths of it.
constexpr int kWorkerNiceness = 10;
constexpr int kMostNiceness = 19;
}  // namespace

void Device::setWorkersBehindFrames(bool behind) { g_workersBehindFrames = behind; }

void Device::startWorkerThread(const char* name) {
    // The system keeps 15 characters of a thread's name.
    const std::string shortName = std::string(name != nullptr ? name : "").substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
    if (!g_workersBehindFrames) return;
    // On this system a thread's niceness is its own: counted from the one it
    // was started with (the program's), so a program started nice stays
    // nicer still. A failure leaves the thread as it was: nothing is lost
    // but the frames' head start.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return;
    setpriority(PRIO_PROCESS, thread, std::min(current + kWorkerNiceness, kMostNiceness));
}

}  // namespace engine
