/*
 * Owns the one shared audio back end, which is created when first asked for.
 */
#include "engine/core/AudioBackend.h"

namespace engine {

namespace {

std::unique_ptr<AudioBackend>& sharedBackend() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

AudioBackend::~AudioBackend() = default;

AudioBackend* AudioBackend::getInstance() {
    std::unique_ptr<AudioBackend>& backend = sharedBackend();
    if (!backend) backend = createPlatformBackend();
    // The silent fallback is stored too, so the platform is not tried again until the holder is
    // emptied.
    if (!backend) backend = std::make_unique<NullAudioBackend>();
    return backend.get();
}

void AudioBackend::setInstance(std::unique_ptr<AudioBackend> backend) { sharedBackend() = std::move(backend); }

void AudioBackend::destroyInstance() { sharedBackend().reset(); }

}  // namespace engine
