#pragma once

#include <memory>
#include <string>

namespace engine {

// The platform component that plays one background-music track and any
// number of sound effects. Paths are full paths in UTF-8. Volumes are in
// 0..1. An effect is known by the id that playEffect returns; 0 means that
// nothing was started, and the operations by id ignore ids that match no
// playing effect.
//
// Main thread only.
class AudioBackend {
public:
    virtual ~AudioBackend();

    // The shared back end, made on first use: the platform's, or a silent
    // one when there is no sound device.
    static AudioBackend* getInstance();
    // Replaces the shared back end; null lets the next getInstance make the
    // platform's again.
    static void setInstance(std::unique_ptr<AudioBackend> backend);
    static void destroyInstance();

    // The one music track.
    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // Back to the start, keeping the playing or paused state.
    virtual void rewindMusic() = 0;
    // Whether music started now would be heard.
    virtual bool willPlayMusic() = 0;
    virtual bool isMusicPlaying() = 0;
    virtual float getMusicVolume() = 0;
    virtual void setMusicVolume(float volume) = 0;

    // Sound effects. Pitch scales the playback rate (1 is unchanged); pan
    // goes from -1 (left) to 1 (right); gain is multiplied with the effects
    // volume.
    virtual float getEffectsVolume() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual unsigned int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) = 0;
    virtual void pauseEffect(unsigned int id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeEffect(unsigned int id) = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopEffect(unsigned int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;

private:
    // Made by the platform layer.
    static std::unique_ptr<AudioBackend> createPlatformBackend();
};

// Plays nothing: the back end when no sound device opens. It keeps the
// volumes so that the queries still answer what was set.
class NullAudioBackend : public AudioBackend {
public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void rewindMusic() override {}
    bool willPlayMusic() override { return false; }
    bool isMusicPlaying() override { return false; }
    float getMusicVolume() override { return _musicVolume; }
    void setMusicVolume(float volume) override { _musicVolume = volume; }

    float getEffectsVolume() override { return _effectsVolume; }
    void setEffectsVolume(float volume) override { _effectsVolume = volume; }
    unsigned int playEffect(const std::string&, bool, float, float, float) override { return 0; }
    void pauseEffect(unsigned int) override {}
    void pauseAllEffects() override {}
    void resumeEffect(unsigned int) override {}
    void resumeAllEffects() override {}
    void stopEffect(unsigned int) override {}
    void stopAllEffects() override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}

private:
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
};

}  // namespace engine
