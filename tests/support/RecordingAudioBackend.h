#pragma once

#include <string>
#include <vector>

#include "engine/core/AudioBackend.h"

namespace testing_support {

// An audio back end that plays nothing and writes down every call it gets:
// as text lines in call order, and the music and effects started, with
// their loop flags, for checks that do not care about the rest.
class RecordingAudioBackend : public engine::AudioBackend {
public:
    struct Played {
        std::string path;
        bool loop = false;
    };

    // "playMusic <path> loop|once", "stopMusic", "playEffect <path> loop|once
    // <pitch> <pan> <gain>", "stopEffect <id>", ... in call order.
    std::vector<std::string> calls;
    std::vector<Played> music;
    std::vector<Played> effects;
    int musicStops = 0;
    unsigned int nextId = 41;
    float musicVolume = -1;
    float effectsVolume = -1;

    // Whether music or an effect whose path ends with the name was started
    // (paths arrive resolved to full paths when the file exists).
    bool playedMusic(const std::string& name) const;
    bool playedEffect(const std::string& name) const;
    // The path of the last music started, empty when none was or it was
    // stopped since.
    std::string currentMusic() const;
    void clear();

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool willPlayMusic() override { return true; }
    bool isMusicPlaying() override { return true; }
    float getMusicVolume() override { return musicVolume; }
    void setMusicVolume(float volume) override { musicVolume = volume; }
    float getEffectsVolume() override { return effectsVolume; }
    void setEffectsVolume(float volume) override { effectsVolume = volume; }
    unsigned int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void pauseEffect(unsigned int id) override;
    void pauseAllEffects() override;
    void resumeEffect(unsigned int id) override;
    void resumeAllEffects() override;
    void stopEffect(unsigned int id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

private:
    bool _musicStopped = false;
};

}  // namespace testing_support
