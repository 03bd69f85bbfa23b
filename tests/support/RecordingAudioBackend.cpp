/*
 * Turns playback calls into text lines in calls, and starting music or an effect also appends its
 * path and loop flag to music or effects. The name checks and currentMusic() read those two lists,
 * not the text. Pausing and resuming leave only a text line, so they do not change what
 * currentMusic() reports.
 */
#include "RecordingAudioBackend.h"

#include <algorithm>

namespace testing_support {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a tail longer than
    // the text. "sfx/hit.wav" (11) against "hit.wav" (7) compares from offset 4.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool anyEndsWith(const std::vector<RecordingAudioBackend::Played>& played, const std::string& name) {
    return std::any_of(played.begin(), played.end(),
                       [&](const RecordingAudioBackend::Played& p) { return endsWith(p.path, name); });
}

}  // namespace

bool RecordingAudioBackend::playedMusic(const std::string& name) const { return anyEndsWith(music, name); }

bool RecordingAudioBackend::playedEffect(const std::string& name) const { return anyEndsWith(effects, name); }

std::string RecordingAudioBackend::currentMusic() const {
    // The list keeps stopped tracks, so the flag is what tells a stopped last track from a current
    // one.
    return music.empty() || _musicStopped ? std::string() : music.back().path;
}

// Leaves nextId and the volumes alone, so effects started later still get ids not used before.
// currentMusic() is empty afterwards until playMusic() runs again.
void RecordingAudioBackend::clear() {
    calls.clear();
    music.clear();
    effects.clear();
    musicStops = 0;
}

void RecordingAudioBackend::preloadMusic(const std::string& path) { calls.push_back("preloadMusic " + path); }

void RecordingAudioBackend::playMusic(const std::string& path, bool loop) {
    calls.push_back("playMusic " + path + (loop ? " loop" : " once"));
    music.push_back({path, loop});
    _musicStopped = false;
}

void RecordingAudioBackend::stopMusic() {
    calls.push_back("stopMusic");
    ++musicStops;
    _musicStopped = true;
}

void RecordingAudioBackend::pauseMusic() { calls.push_back("pauseMusic"); }
void RecordingAudioBackend::resumeMusic() { calls.push_back("resumeMusic"); }
void RecordingAudioBackend::rewindMusic() { calls.push_back("rewindMusic"); }

unsigned int RecordingAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    // std::to_string writes floats with six decimals, so an exact match needs "playEffect a.wav
    // once 1.000000 0.000000 0.500000" for pitch 1, pan 0 and gain 0.5.
    calls.push_back("playEffect " + path + (loop ? " loop " : " once ") + std::to_string(pitch) + " " +
                    std::to_string(pan) + " " + std::to_string(gain));
    effects.push_back({path, loop});
    return nextId++;
}

void RecordingAudioBackend::pauseEffect(unsigned int id) { calls.push_back("pauseEffect " + std::to_string(id)); }
void RecordingAudioBackend::pauseAllEffects() { calls.push_back("pauseAllEffects"); }
void RecordingAudioBackend::resumeEffect(unsigned int id) { calls.push_back("resumeEffect " + std::to_string(id)); }
void RecordingAudioBackend::resumeAllEffects() { calls.push_back("resumeAllEffects"); }
void RecordingAudioBackend::stopEffect(unsigned int id) { calls.push_back("stopEffect " + std::to_string(id)); }
void RecordingAudioBackend::stopAllEffects() { calls.push_back("stopAllEffects"); }
void RecordingAudioBackend::preloadEffect(const std::string& path) { calls.push_back("preloadEffect " + path); }
void RecordingAudioBackend::unloadEffect(const std::string& path) { calls.push_back("unloadEffect " + path); }

}  // namespace testing_support
