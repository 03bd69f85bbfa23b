#include "engine/render/UnreadablePictures.h"

#include <atomic>

namespace engine {

namespace {
// Set once at start-up, read by whichever thread reads a picture.
std::atomic<UnreadablePictureListener> g_listener{nullptr};
}  // namespace

void setUnreadablePictureListener(UnreadablePictureListener listener) { g_listener.store(listener); }

void reportUnreadablePicture(const std::string& file, const std::string& why) {
    if (const UnreadablePictureListener listener = g_listener.load()) listener(file, why);
}

}  // namespace engine
