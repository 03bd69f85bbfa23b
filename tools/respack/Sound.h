// Tones for the pack: a chord (an effect) or an arpeggio played again and
// again (music that loops), encoded as MPEG layer III.
#pragma once

#include <cstdint>
#include <vector>

namespace respack {

enum class Wave { Sine, Triangle, Square };

struct Tone {
    std::vector<double> semitones;  // from A4, 440 Hz
    double seconds = 0.3;
    bool arpeggio = false;
    double step = 0.25;  // seconds a note, in an arpeggio
    Wave wave = Wave::Sine;
};

constexpr int kSampleRate = 22050;

// The tone's samples, mono, in [-1, 1].
std::vector<float> synthesise(const Tone& tone);

// The samples as an MP3 file's bytes; throws std::runtime_error when the
// encoder refuses.
std::vector<std::uint8_t> encodeMp3(const std::vector<float>& samples);

}  // namespace respack
