#pragma once

// Sound files made on the spot for the audio tests, and a folder that goes
// away with the test.
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundtest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "audio-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern + "/";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A sine per channel (frequency 0: silence on that channel), written with
// the given major format and encoding. False when the library cannot write
// that format.
inline bool writeTone(const std::string& path, double seconds, const std::vector<double>& frequencies,
                      const std::vector<double>& amplitudes, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                      int sampleRate = 44100) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(frequencies.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<double> samples(frames * frequencies.size());
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t channel = 0; channel < frequencies.size(); ++channel) {
            samples[frame * frequencies.size() + channel] =
                amplitudes[channel] *
                std::sin(2.0 * M_PI * frequencies[channel] * static_cast<double>(frame) / sampleRate);
        }
    }
    const bool written =
        sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
    sf_close(file);
    return written;
}

}  // namespace soundtest
