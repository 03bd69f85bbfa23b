#include "engine/scenefile/UnreadableScenes.h"

#include <atomic>

namespace engine::scenefile {

namespace {
// Set once at start-up, read by whichever thread reads a scene file.
std::atomic<UnreadableSceneListener> g_listener{nullptr};
}  // namespace

void setUnreadableSceneListener(UnreadableSceneListener listener) { g_listener.store(listener); }

void reportUnreadableScene(const std::string& file, const std::string& why) {
    if (const UnreadableSceneListener listener = g_listener.load()) listener(file, why);
}

}  // namespace engine::scenefile
