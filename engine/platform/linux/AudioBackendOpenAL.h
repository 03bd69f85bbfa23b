#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AudioBackend.h"
#include "engine/platform/linux/MusicDecodeQueue.h"

namespace engine {

struct DecodedSound;

// The audio back end on Linux: OpenAL for output, files decoded whole into
// memory by SoundDecoder.
//
// Music: one source. A preloaded track is decoded, and handed to the sound
// library (which copies it into memory of its own: a few milliseconds for a
// few seconds of sound, the pages being new), on a thread of its own
// (MusicDecodeQueue), so that starting it later costs its frame neither;
// a track played without a preload is decoded when it is played. Played
// tracks stay decoded, up to kKeptMusicBytes of them, the least recently
// played going first, so that a place left and entered again does not
// decode its music again. Effects: a pool
// of kMaxVoices voices. Each voice is a pair of sources, one feeding only
// the left speaker and one only the right, so that pan is an exact gain per
// speaker: constant power for mono sounds (each side cos/sin of
// (pan + 1) * pi / 4), balance for stereo sounds (the far side turned down
// by |pan|). When every voice is busy the oldest one that does not loop is
// taken over; when all loop, nothing plays.
class AudioBackendOpenAL : public AudioBackend {
public:
    static constexpr int kMaxVoices = 32;
    // Decoded music kept beside the one playing.
    static constexpr std::size_t kKeptMusicBytes = 32u << 20;

    // Opens the default output device; null when there is none.
    static std::unique_ptr<AudioBackendOpenAL> open();
    // Opens a device that plays nowhere: what it would play is mixed only
    // when render() asks for it, on the caller's thread, in stereo 32-bit
    // float at sampleRate frames a second, with no limiter or headphone
    // processing to change the levels. Its sound time moves only as far as
    // it is rendered, so what comes out does not depend on how busy the
    // machine is. Null when the sound library cannot open one.
    static std::unique_ptr<AudioBackendOpenAL> openLoopback(int sampleRate);
    ~AudioBackendOpenAL() override;

    // On a device from openLoopback, mixes the next frameCount frames into
    // frames (two floats a frame, left then right) and moves sound time on
    // by as much. False, with nothing written, on any other device or for a
    // negative count.
    bool render(float* frames, int frameCount);

    // Tracks decoded, or handed to the sound library, on the calling thread
    // when they were played: neither preloaded in time nor kept from an
    // earlier play.
    int getMusicLoadsOnPlay() const { return _musicLoadsOnPlay; }
    // Waits until every preloaded track is decoded. For tests.
    void waitForMusicPreloads() { _musicDecodes.waitUntilIdle(); }
    // The bytes of decoded music kept, the playing track's included.
    std::size_t getKeptMusicBytes() const;

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool willPlayMusic() override;
    bool isMusicPlaying() override;
    float getMusicVolume() override;
    void setMusicVolume(float volume) override;

    float getEffectsVolume() override;
    void setEffectsVolume(float volume) override;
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
    // A decoded effect as two stereo buffers: the sound's left (or only)
    // channel on the left with silence on the right, and the other way round.
    struct Effect {
        ALuint left = 0;
        ALuint right = 0;
        bool stereo = false;
    };
    struct Voice {
        ALuint sources[2] = {0, 0};
        unsigned int id = 0;  // 0: free
        std::uint64_t started = 0;
        std::string path;
        bool loop = false;
        float gains[2] = {0, 0};  // per side, before the effects volume
    };

    AudioBackendOpenAL(ALCdevice* device, ALCcontext* context);
    // A back end on an open device (closed again on failure); null when no
    // context or sources can be made on it.
    static std::unique_ptr<AudioBackendOpenAL> start(ALCdevice* device, const ALCint* attributes);
    bool init();

    struct KeptMusic {
        ALuint buffer = 0;
        std::size_t bytes = 0;
        std::uint64_t lastPlayed = 0;
    };
    // Makes the track the music source's, decoded ahead or now; false
    // (logged) when it cannot be played.
    bool loadMusic(const std::string& path);
    // The track's samples as the sound library's buffer (its handle), the
    // samples let go; no handle when the library refuses them. On the
    // decoding thread, which must not read the library's error state: the
    // main thread's calls share it.
    static void makeMusicBuffer(MusicDecodeQueue::Track& track);
    // Lets the least recently played tracks go, but the one loaded, until
    // the rest fit in kKeptMusicBytes.
    void trimKeptMusic();
    ALint musicState() const;

    const Effect* loadEffect(const std::string& path);
    Voice* voiceFor(unsigned int id);
    Voice* freeVoice();
    ALint voiceState(const Voice& voice) const;
    void applyGains(const Voice& voice);

    ALCdevice* _device;
    ALCcontext* _context;
    LPALCRENDERSAMPLESSOFT _renderSamples = nullptr;  // loopback devices only
    bool _directChannels = false;

    ALuint _musicSource = 0;
    ALuint _musicBuffer = 0;  // the source's, one of _keptMusic's
    std::string _musicPath;
    std::unordered_map<std::string, KeptMusic> _keptMusic;
    std::uint64_t _musicPlays = 0;
    int _musicLoadsOnPlay = 0;
    MusicDecodeQueue _musicDecodes{[](MusicDecodeQueue::Track& track) { makeMusicBuffer(track); }};
    float _musicVolume = 1.0f;

    float _effectsVolume = 1.0f;
    std::unordered_map<std::string, Effect> _effects;
    std::vector<Voice> _voices;
    unsigned int _nextId = 1;
    std::uint64_t _playCount = 0;
};

}  // namespace engine
