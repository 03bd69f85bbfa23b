#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A whole sound in memory: interleaved 16-bit samples, one or two channels.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    int channels = 0;
    int sampleRate = 0;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads sound files (WAV, OGG, MP3 and the other formats the decoding
// library knows) whole. The bytes are not trusted: a file that is not a
// sound, is cut short or is damaged gives false and a reason, never a
// crash. Files with more than two channels keep the first two; sounds longer
// than kMaxSeconds (at 48 kHz; fewer seconds at higher rates) are cut.
class SoundDecoder {
public:
    static constexpr int kMaxSeconds = 600;

    static bool decode(const std::string& path, DecodedSound* out, std::string* error);

    SoundDecoder() = delete;
};

}  // namespace engine
