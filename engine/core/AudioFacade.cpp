/*
 * Forwards each music and effect request to the shared AudioBackend, which is fetched again on
 * every call, so the getters report the back end's own values. Preloading, playing and unloading
 * resolve their file names through the same fullPath helper, so a sound is loaded, started and
 * dropped under the same string. Effects are then addressed by the number playEffect returned,
 * while the music calls take no id.
 */
#include "engine/core/AudioFacade.h"

#include <string>

#include "engine/core/AudioBackend.h"
#include "engine/core/FileUtils.h"

using engine::AudioBackend;

namespace {

AudioFacade* s_instance = nullptr;

// The name must not be null, since a std::string cannot be built from a null pointer; the callers
// test for that first.
std::string fullPath(const char* file) {
    engine::FileUtils* utils = engine::FileUtils::getInstance();
    return utils != nullptr ? utils->fullPathForFilename(file) : std::string(file);
}

// Written so that a NaN, failing the first test, becomes 1.
float clampVolume(float volume) {
    // For example, 1.5 fails the test and gives 1, -0.2 passes it and gives 0, and 0.4 comes back
    // unchanged.
    if (volume < 1.0f) return volume > 0.0f ? volume : 0.0f;
    return 1.0f;
}

}  // namespace

AudioFacade::AudioFacade() = default;

AudioFacade::~AudioFacade() = default;

AudioFacade* AudioFacade::getInstance() {
    // No lock guards this test, so it relies on the main-thread rule.
    if (s_instance == nullptr) s_instance = new AudioFacade();
    return s_instance;
}

void AudioFacade::preloadBackgroundMusic(const char* file) {
    if (file == nullptr) return;
    AudioBackend::getInstance()->preloadMusic(fullPath(file));
}

void AudioFacade::playBackgroundMusic(const char* file, bool loop) {
    if (file == nullptr) return;
    AudioBackend::getInstance()->playMusic(fullPath(file), loop);
}

void AudioFacade::stopBackgroundMusic(bool /*releaseData*/) { AudioBackend::getInstance()->stopMusic(); }

void AudioFacade::pauseBackgroundMusic() { AudioBackend::getInstance()->pauseMusic(); }

void AudioFacade::resumeBackgroundMusic() { AudioBackend::getInstance()->resumeMusic(); }

void AudioFacade::rewindBackgroundMusic() { AudioBackend::getInstance()->rewindMusic(); }

bool AudioFacade::willPlayBackgroundMusic() { return AudioBackend::getInstance()->willPlayMusic(); }

bool AudioFacade::isBackgroundMusicPlaying() { return AudioBackend::getInstance()->isMusicPlaying(); }

float AudioFacade::getBackgroundMusicVolume() { return AudioBackend::getInstance()->getMusicVolume(); }

void AudioFacade::setBackgroundMusicVolume(float volume) {
    AudioBackend::getInstance()->setMusicVolume(clampVolume(volume));
}

float AudioFacade::getEffectsVolume() { return AudioBackend::getInstance()->getEffectsVolume(); }

void AudioFacade::setEffectsVolume(float volume) { AudioBackend::getInstance()->setEffectsVolume(clampVolume(volume)); }

unsigned int AudioFacade::playEffect(const char* file, bool loop, float pitch, float pan, float gain) {
    if (file == nullptr) return 0;
    // Unlike the two volumes, pitch, pan and gain go through unclamped.
    return AudioBackend::getInstance()->playEffect(fullPath(file), loop, pitch, pan, gain);
}

void AudioFacade::pauseEffect(unsigned int soundId) { AudioBackend::getInstance()->pauseEffect(soundId); }

void AudioFacade::pauseAllEffects() { AudioBackend::getInstance()->pauseAllEffects(); }

void AudioFacade::resumeEffect(unsigned int soundId) { AudioBackend::getInstance()->resumeEffect(soundId); }

void AudioFacade::resumeAllEffects() { AudioBackend::getInstance()->resumeAllEffects(); }

void AudioFacade::stopEffect(unsigned int soundId) { AudioBackend::getInstance()->stopEffect(soundId); }

void AudioFacade::stopAllEffects() { AudioBackend::getInstance()->stopAllEffects(); }

void AudioFacade::preloadEffect(const char* file) {
    if (file == nullptr) return;
    AudioBackend::getInstance()->preloadEffect(fullPath(file));
}

void AudioFacade::unloadEffect(const char* file) {
    if (file == nullptr) return;
    // The path is worked out again, not remembered, so it matches the preloaded one only while the
    // file utilities give the same answer for this name.
    AudioBackend::getInstance()->unloadEffect(fullPath(file));
}
