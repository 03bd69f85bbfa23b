#include "engine/core/BrokenInstall.h"

#include <atomic>

namespace engine {

namespace {
// Set once at start-up, read by whichever thread reads a file.
std::atomic<BrokenInstallListener> g_listener{nullptr};
}  // namespace

void setBrokenInstallListener(BrokenInstallListener listener) { g_listener.store(listener); }

void reportBrokenInstall(InstallFile kind, const std::string& file, const std::string& why) {
    if (const BrokenInstallListener listener = g_listener.load()) listener(kind, file, why);
}

}  // namespace engine
