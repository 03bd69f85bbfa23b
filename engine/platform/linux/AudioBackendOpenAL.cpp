/*
 * Plays music and sound effects through OpenAL. Both ways of opening a device lead through start
 * and init, which make the context, one music source and the pairs of effect sources. Music goes
 * through loadMusic, which finds a kept buffer or takes the track from the decoding queue,
 * attaches it to the music source and trims what is kept. Effects go through loadEffect, which
 * caches two one-sided buffers for a path, and freeVoice, which picks the sources to play them;
 * the returned id leads later pause, resume and stop calls back to the voice.
 */
#include "engine/platform/linux/AudioBackendOpenAL.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/linux/SoundDecoder.h"

namespace engine {

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kMinPitch = 1.0f / 16.0f;
constexpr float kMaxPitch = 16.0f;

// Uploads interleaved stereo samples; 0 when the library refuses them
// (out of memory, a size it cannot take).
ALuint makeStereoBuffer(const std::vector<std::int16_t>& samples, int sampleRate) {
    // The library takes the size as a signed 32-bit count of bytes, so anything larger is turned
    // away before the cast below.
    if (samples.empty() || samples.size() * sizeof(std::int16_t) > static_cast<std::size_t>(INT32_MAX)) return 0;
    // Clears an error left by earlier calls, which would otherwise be read as a failure of
    // alGenBuffers.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// One side of the sound with silence on the other: side 0 keeps the left
// (or only) channel on the left, side 1 the right (or only) channel on the
// right.
std::vector<std::int16_t> oneSide(const DecodedSound& sound, int side) {
    // Starts as silence, so only the chosen side needs writing. For side 1, frame 3 goes to
    // out[7], read from sample 7 of a stereo sound or sample 3 of a mono one.
    std::vector<std::int16_t> out(sound.frames() * 2, 0);
    for (std::size_t frame = 0; frame < sound.frames(); ++frame) {
        const std::size_t channel = sound.channels == 2 ? static_cast<std::size_t>(side) : 0;
        out[frame * 2 + static_cast<std::size_t>(side)] = sound.samples[frame * sound.channels + channel];
    }
    return out;
}

// Zero, negative and non-finite pitches play at normal speed; the rest are held within four
// octaves either way, so 0.01 becomes 0.0625.
float sanePitch(float pitch) {
    if (!std::isfinite(pitch) || pitch <= 0.0f) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

float sanePan(float pan) { return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f); }

// NaN fails the comparison and so ends as silence, like a negative gain.
float saneGain(float gain) { return gain > 0.0f ? std::min(gain, 1.0f) : 0.0f; }

}  // namespace

std::unique_ptr<AudioBackend> AudioBackend::createPlatformBackend() {
    if (std::unique_ptr<AudioBackendOpenAL> backend = AudioBackendOpenAL::open()) return backend;
    logWarning("no sound device could be opened; music and sound effects are silent");
    return std::make_unique<NullAudioBackend>();
}

std::unique_ptr<AudioBackendOpenAL> AudioBackendOpenAL::open() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return nullptr;
    return start(device, nullptr);
}

std::unique_ptr<AudioBackendOpenAL> AudioBackendOpenAL::openLoopback(int sampleRate) {
    if (sampleRate <= 0 || alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return nullptr;
    const auto openDevice =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    const auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    const auto renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // These functions belong to an extension and are looked up at run time. Testing them before a
    // device is opened leaves nothing to close on this path.
    if (openDevice == nullptr || formatSupported == nullptr || renderSamples == nullptr) return nullptr;

    ALCdevice* device = openDevice(nullptr);
    if (device == nullptr) return nullptr;
    if (formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        return nullptr;
    }
    // The mix as it is: a limiter or headphone filters would change levels
    // that a caller rendering for itself wants to read as played. Libraries
    // that do not know an attribute ignore it.
    const ALCint attributes[] = {
        ALC_FREQUENCY,
        sampleRate,
        ALC_FORMAT_CHANNELS_SOFT,
        ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT,
        ALC_HRTF_SOFT,
        ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT,
        ALC_FALSE,
        0,
    };
    std::unique_ptr<AudioBackendOpenAL> backend = start(device, attributes);
    // Set for loopback devices alone; render tells them from output devices by this pointer.
    if (backend != nullptr) backend->_renderSamples = renderSamples;
    return backend;
}

// Takes over the device. Until the back end object exists, each failure closes the device here;
// afterwards its destructor does, which is why a failed init needs no more than a return.
std::unique_ptr<AudioBackendOpenAL> AudioBackendOpenAL::start(ALCdevice* device, const ALCint* attributes) {
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    std::unique_ptr<AudioBackendOpenAL> backend(new AudioBackendOpenAL(device, context));
    if (!backend->init()) return nullptr;
    return backend;
}

bool AudioBackendOpenAL::render(float* frames, int frameCount) {
    if (_renderSamples == nullptr || frames == nullptr || frameCount < 0) return false;
    _renderSamples(_device, frames, frameCount);
    return true;
}

AudioBackendOpenAL::AudioBackendOpenAL(ALCdevice* device, ALCcontext* context) : _device(device), _context(context) {}

bool AudioBackendOpenAL::init() {
    _directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    auto prepare = [this](ALuint source) {
        // Sources stay at the listener: where a sound is heard is decided
        // by the per-side gains alone.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // Sends each channel straight to its own speaker where the library can, so that the silent
        // half of a one-sided buffer stays silent.
        if (_directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    };
    alGetError();
    alGenSources(1, &_musicSource);
    if (alGetError() != AL_NO_ERROR) {
        _musicSource = 0;
        return false;
    }
    prepare(_musicSource);
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice voice;
        // On failure no source is made at all, so a voice never holds half a pair. One complete
        // voice is enough for init to succeed.
        alGenSources(2, voice.sources);
        // The device may offer fewer sources; play with what there is.
        if (alGetError() != AL_NO_ERROR) break;
        prepare(voice.sources[0]);
        prepare(voice.sources[1]);
        _voices.push_back(voice);
    }
    return !_voices.empty();
}

AudioBackendOpenAL::~AudioBackendOpenAL() {
    // The deletions below act on the current context, so it has to be this one. Sources go before
    // buffers, because a buffer still attached to a source cannot be deleted.
    alcMakeContextCurrent(_context);
    for (Voice& voice : _voices) {
        alSourceStopv(2, voice.sources);
        alDeleteSources(2, voice.sources);
    }
    if (_musicSource != 0) {
        alSourceStop(_musicSource);
        alDeleteSources(1, &_musicSource);
    }
    for (auto& [path, kept] : _keptMusic) alDeleteBuffers(1, &kept.buffer);
    // Tracks that were preloaded but not taken still own their buffers through the handle; those
    // taken by loadMusic were freed with _keptMusic above.
    for (MusicDecodeQueue::Track& track : _musicDecodes.stop()) {
        if (track.handle != 0) alDeleteBuffers(1, &track.handle);
    }
    for (auto& [path, effect] : _effects) {
        alDeleteBuffers(1, &effect.left);
        alDeleteBuffers(1, &effect.right);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

// ------------------------------------------------------------------ music --

ALint AudioBackendOpenAL::musicState() const {
    // Stays the answer if the query fails, so the music then counts as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(_musicSource, AL_SOURCE_STATE, &state);
    return state;
}

bool AudioBackendOpenAL::loadMusic(const std::string& path) {
    auto kept = _keptMusic.find(path);
    if (kept == _keptMusic.end()) {
        MusicDecodeQueue::Track track = _musicDecodes.take(path);
        if (!track.error.empty()) {
            logError("music %s cannot be played: %s", path.c_str(), track.error.c_str());
            return false;
        }
        ALuint buffer = track.handle;
        // No handle means that the samples were not uploaded on the decoding thread, so the upload
        // happens now, at the expense of the calling thread, and is counted.
        if (buffer == 0) {
            ++_musicLoadsOnPlay;
            buffer = makeStereoBuffer(track.stereo, track.sampleRate);
        }
        if (buffer == 0) {
            logError("music %s cannot be played: the sound library refused it", path.c_str());
            return false;
        }
        kept = _keptMusic.emplace(path, KeptMusic{buffer, track.bytes, 0}).first;
    }
    kept->second.lastPlayed = ++_musicPlays;
    // A source refuses a new buffer while it is playing or paused.
    alSourceStop(_musicSource);
    alSourcei(_musicSource, AL_BUFFER, static_cast<ALint>(kept->second.buffer));
    _musicBuffer = kept->second.buffer;
    _musicPath = path;
    // Comes last: the source has let go of the previous buffer, which may now be deleted, and
    // _musicPath already shields the new one.
    trimKeptMusic();
    return true;
}

// Each early return leaves the handle at 0 and the samples in place, which is what loadMusic needs
// for its own attempt.
void AudioBackendOpenAL::makeMusicBuffer(MusicDecodeQueue::Track& track) {
    const std::size_t bytes = track.stereo.size() * sizeof(std::int16_t);
    if (track.stereo.empty() || bytes > static_cast<std::size_t>(INT32_MAX)) return;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // Success is read from the buffer itself, here by its name and below by its size, instead of
    // from alGetError.
    if (buffer == 0 || alIsBuffer(buffer) != AL_TRUE) return;
    alBufferData(buffer, AL_FORMAT_STEREO16, track.stereo.data(), static_cast<ALsizei>(bytes), track.sampleRate);
    // Refused, the buffer keeps no data: the caller's thread tries again.
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    if (size <= 0) {
        alDeleteBuffers(1, &buffer);
        return;
    }
    track.handle = buffer;
    track.stereo = {};
}

// Each round adds up the tracks beside the loaded one, finds the one with the lowest lastPlayed
// and drops it if the sum is too high. With 20, 10 and 8 MiB kept, 38 exceeds the limit of 32; if
// the 10 is the oldest, 28 remain and the next round ends it.
void AudioBackendOpenAL::trimKeptMusic() {
    for (;;) {
        std::size_t bytes = 0;
        auto oldest = _keptMusic.end();
        for (auto it = _keptMusic.begin(); it != _keptMusic.end(); ++it) {
            if (it->first == _musicPath) continue;
            bytes += it->second.bytes;
            if (oldest == _keptMusic.end() || it->second.lastPlayed < oldest->second.lastPlayed) oldest = it;
        }
        if (bytes <= kKeptMusicBytes || oldest == _keptMusic.end()) return;
        alDeleteBuffers(1, &oldest->second.buffer);
        _keptMusic.erase(oldest);
    }
}

std::size_t AudioBackendOpenAL::getKeptMusicBytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, kept] : _keptMusic) bytes += kept.bytes;
    return bytes;
}

void AudioBackendOpenAL::preloadMusic(const std::string& path) {
    // A track that plays (or waits paused) is not cut off by a preload: the
    // track is only decoded, on the decoding thread, for when it is played.
    if (_keptMusic.count(path) != 0) return;
    _musicDecodes.request(path);
}

void AudioBackendOpenAL::playMusic(const std::string& path, bool loop) {
    // A repeat of the loaded track reuses the attached buffer. If another track cannot be loaded,
    // the source has not been touched yet and the earlier music goes on.
    if ((path != _musicPath || _musicBuffer == 0) && !loadMusic(path)) return;
    // From a stop, play starts at the beginning; from a pause it would not.
    alSourceStop(_musicSource);
    alSourcei(_musicSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(_musicSource, AL_GAIN, _musicVolume);
    alSourcePlay(_musicSource);
}

void AudioBackendOpenAL::stopMusic() { alSourceStop(_musicSource); }

void AudioBackendOpenAL::pauseMusic() {
    if (musicState() == AL_PLAYING) alSourcePause(_musicSource);
}

void AudioBackendOpenAL::resumeMusic() {
    // The state test matters: alSourcePlay on a source that is already playing starts it over.
    if (musicState() == AL_PAUSED) alSourcePlay(_musicSource);
}

void AudioBackendOpenAL::rewindMusic() {
    const ALint state = musicState();
    // The state is kept: a playing track goes on from its beginning, a paused one waits there.
    if (state == AL_PLAYING || state == AL_PAUSED) alSourcei(_musicSource, AL_SAMPLE_OFFSET, 0);
}

bool AudioBackendOpenAL::willPlayMusic() { return true; }

bool AudioBackendOpenAL::isMusicPlaying() { return musicState() == AL_PLAYING; }

float AudioBackendOpenAL::getMusicVolume() { return _musicVolume; }

void AudioBackendOpenAL::setMusicVolume(float volume) {
    _musicVolume = saneGain(volume);
    alSourcef(_musicSource, AL_GAIN, _musicVolume);
}

// ---------------------------------------------------------------- effects --

const AudioBackendOpenAL::Effect* AudioBackendOpenAL::loadEffect(const std::string& path) {
    const auto found = _effects.find(path);
    if (found != _effects.end()) return &found->second;
    DecodedSound sound;
    std::string error;
    if (!SoundDecoder::decode(path, &sound, &error)) {
        logError("sound %s cannot be played: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    Effect effect;
    effect.stereo = sound.channels == 2;
    effect.left = makeStereoBuffer(oneSide(sound, 0), sound.sampleRate);
    // Tried only once the left buffer exists, so a right of 0 covers the failure of either.
    effect.right = effect.left != 0 ? makeStereoBuffer(oneSide(sound, 1), sound.sampleRate) : 0;
    if (effect.right == 0) {
        if (effect.left != 0) alDeleteBuffers(1, &effect.left);
        logError("sound %s cannot be played: the sound library refused it", path.c_str());
        return nullptr;
    }
    // The map does not move its elements when it grows, so the pointer holds until unloadEffect
    // erases the entry.
    return &_effects.emplace(path, effect).first->second;
}

// The first source speaks for both: the pair is started, paused and stopped together, and its
// buffers are equally long.
ALint AudioBackendOpenAL::voiceState(const Voice& voice) const {
    ALint state = AL_STOPPED;
    alGetSourcei(voice.sources[0], AL_SOURCE_STATE, &state);
    return state;
}

AudioBackendOpenAL::Voice* AudioBackendOpenAL::voiceFor(unsigned int id) {
    // 0 marks free voices and would match one of them. A voice that was taken over carries a new
    // id, so its old id finds nothing.
    if (id == 0) return nullptr;
    for (Voice& voice : _voices) {
        if (voice.id == id) return &voice;
    }
    return nullptr;
}

// A voice neither playing nor paused is taken at once, even if it still has an id. Otherwise the
// lowest started among those that do not loop wins, paused ones included: of 5 (looping), 7 and 9,
// it is 7.
AudioBackendOpenAL::Voice* AudioBackendOpenAL::freeVoice() {
    Voice* oldest = nullptr;
    for (Voice& voice : _voices) {
        const ALint state = voiceState(voice);
        if (state != AL_PLAYING && state != AL_PAUSED) return &voice;
        if (!voice.loop && (oldest == nullptr || voice.started < oldest->started)) oldest = &voice;
    }
    return oldest;
}

// The voice keeps its gains without the effects volume, so repeated volume changes do not build
// up: 0.8 at volume 0.5 is sent as 0.4, and back at 1.0 as 0.8.
void AudioBackendOpenAL::applyGains(const Voice& voice) {
    for (int side = 0; side < 2; ++side) alSourcef(voice.sources[side], AL_GAIN, voice.gains[side] * _effectsVolume);
}

unsigned int AudioBackendOpenAL::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    const Effect* effect = loadEffect(path);
    if (effect == nullptr) return 0;
    Voice* voice = freeVoice();
    if (voice == nullptr) return 0;

    // A voice taken over may still be playing or paused, and its buffers can only be changed once
    // it is stopped.
    alSourceStopv(2, voice->sources);
    alSourcei(voice->sources[0], AL_BUFFER, static_cast<ALint>(effect->left));
    alSourcei(voice->sources[1], AL_BUFFER, static_cast<ALint>(effect->right));
    pan = sanePan(pan);
    gain = saneGain(gain);
    if (effect->stereo) {
        // At pan 0.25 the left side drops to 0.75 of the gain and the right keeps all of it.
        voice->gains[0] = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
        voice->gains[1] = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    } else {
        // Maps pan -1 to 1 onto 0 to pi/2. Centred, the angle is pi/4 and each side gets about
        // 0.707, whose squares add up to 1.
        const float angle = (pan + 1.0f) * kHalfPi / 2.0f;
        // cos(pi/2) comes out a hair below zero, which the library would
        // refuse as a gain, keeping the old one.
        voice->gains[0] = gain * std::max(0.0f, std::cos(angle));
        voice->gains[1] = gain * std::max(0.0f, std::sin(angle));
    }
    for (ALuint source : voice->sources) {
        alSourcef(source, AL_PITCH, sanePitch(pitch));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    // Set before the start, so that the gains of the voice's previous sound are not heard.
    applyGains(*voice);
    // Both sides start in the same mixing step.
    alSourcePlayv(2, voice->sources);

    voice->id = _nextId++;
    // After the largest value the counter wraps to 0, which stands for a free voice or a failed
    // play, so it is skipped. Age is kept in started, a 64-bit count that this wrap does not
    // disturb.
    if (_nextId == 0) _nextId = 1;
    voice->started = ++_playCount;
    voice->path = path;
    voice->loop = loop;
    return voice->id;
}

void AudioBackendOpenAL::pauseEffect(unsigned int id) {
    Voice* voice = voiceFor(id);
    if (voice != nullptr && voiceState(*voice) == AL_PLAYING) alSourcePausev(2, voice->sources);
}

void AudioBackendOpenAL::pauseAllEffects() {
    for (Voice& voice : _voices) {
        if (voice.id != 0 && voiceState(voice) == AL_PLAYING) alSourcePausev(2, voice.sources);
    }
}

void AudioBackendOpenAL::resumeEffect(unsigned int id) {
    Voice* voice = voiceFor(id);
    // An effect that has run out keeps its id until its voice is reused or stopped; without the
    // state test, resuming it would play it again.
    if (voice != nullptr && voiceState(*voice) == AL_PAUSED) alSourcePlayv(2, voice->sources);
}

void AudioBackendOpenAL::resumeAllEffects() {
    for (Voice& voice : _voices) {
        if (voice.id != 0 && voiceState(voice) == AL_PAUSED) alSourcePlayv(2, voice.sources);
    }
}

void AudioBackendOpenAL::stopEffect(unsigned int id) {
    Voice* voice = voiceFor(id);
    if (voice == nullptr) return;
    alSourceStopv(2, voice->sources);
    // Frees the id, so a later pause or resume with it does nothing.
    voice->id = 0;
}

void AudioBackendOpenAL::stopAllEffects() {
    for (Voice& voice : _voices) {
        alSourceStopv(2, voice.sources);
        voice.id = 0;
    }
}

float AudioBackendOpenAL::getEffectsVolume() { return _effectsVolume; }

void AudioBackendOpenAL::setEffectsVolume(float volume) {
    _effectsVolume = saneGain(volume);
    // Reaches sounds already playing or paused; idle voices get fresh gains from playEffect
    // anyway.
    for (const Voice& voice : _voices) applyGains(voice);
}

// The cache entry is the result, so the pointer is dropped. Unlike a music preload, the decoding
// runs on the calling thread.
void AudioBackendOpenAL::preloadEffect(const std::string& path) { loadEffect(path); }

void AudioBackendOpenAL::unloadEffect(const std::string& path) {
    const auto found = _effects.find(path);
    if (found == _effects.end()) return;
    for (Voice& voice : _voices) {
        // Voices are matched by path and not by state, because one that has finished still has the
        // buffers attached, and the library would refuse to delete them.
        if (voice.path != path) continue;
        alSourceStopv(2, voice.sources);
        alSourcei(voice.sources[0], AL_BUFFER, 0);
        alSourcei(voice.sources[1], AL_BUFFER, 0);
        voice.id = 0;
        voice.path.clear();
    }
    alDeleteBuffers(1, &found->second.left);
    alDeleteBuffers(1, &found->second.right);
    _effects.erase(found);
}

}  // namespace engine
