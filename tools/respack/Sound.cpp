/*
 * Renders a tone description to mono samples, and has libsndfile encode samples as MP3 without
 * touching the disk. Each pitch becomes a frequency, and frequency times time gives a phase in
 * cycles; the wave value at that phase is then shaped by an envelope and scaled. For encoding,
 * libsndfile works through five callbacks that share one growing byte buffer and its position, and
 * the buffer is the result once the encoder has closed.
 */
#include "tools/respack/Sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace respack {

namespace {

// The phase counts cycles, not radians, so only its fraction matters: the triangle gives 1 at 0, 0
// at 0.25 and -1 at 0.5.
double oscillator(Wave wave, double phase) {
    const double cycle = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine: return std::sin(2 * M_PI * cycle);
        case Wave::Triangle: return 4 * std::fabs(cycle - 0.5) - 1;
        case Wave::Square: return cycle < 0.5 ? 0.6 : -0.6;
    }
    return 0;
}

double frequency(double semitones) { return 440.0 * std::pow(2.0, semitones / 12.0); }

// Short ramps at both ends of a note so that nothing clicks.
double envelope(double t, double length) {
    // At most a quarter of the note, so the two ramps never meet: a length of 0.02 s gets ramps of
    // 0.005 s.
    const double ramp = std::min(0.01, length / 4);
    if (t < ramp) return t / ramp;
    if (t > length - ramp) return std::max(0.0, (length - t) / ramp);
    return 1;
}

// A virtual file in memory for libsndfile to write into.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t memLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = static_cast<sf_count_t>(file->bytes.size());
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}
sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - file->position));
    if (n > 0) std::memcpy(ptr, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}
sf_count_t memWrite(const void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file->position + count);
    // Grows only when the write passes the end, so rewriting earlier bytes after a seek keeps what
    // follows them; a gap left by seeking past the end is filled with zeros.
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, ptr, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}
sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::vector<float> synthesise(const Tone& tone) {
    const auto total = static_cast<std::size_t>(std::lround(tone.seconds * kSampleRate));
    std::vector<float> samples(total, 0.0f);
    if (tone.semitones.empty()) return samples;
    // The notes of a chord add up, so each gets a share: three notes get 1/6 each and their sum
    // stays within 0.5.
    const double gain = tone.arpeggio ? 0.5 : 0.5 / static_cast<double>(tone.semitones.size());
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double value = 0;
        if (tone.arpeggio) {
            const auto note = static_cast<std::size_t>(t / tone.step);
            // Each note starts its phase and envelope afresh. With a step of 0.25 in a tone of 0.6
            // s, the third note starts at 0.5 and its envelope is cut to 0.1 s, so it still fades
            // out by the end.
            const double local = t - static_cast<double>(note) * tone.step;
            const double f = frequency(tone.semitones[note % tone.semitones.size()]);
            value = oscillator(tone.wave, f * local) *
                    envelope(local, std::min(tone.step, tone.seconds - static_cast<double>(note) * tone.step));
        } else {
            for (double semitone : tone.semitones) value += oscillator(tone.wave, frequency(semitone) * t);
            value *= envelope(t, tone.seconds) * (1.0 - 0.5 * t / tone.seconds);
        }
        samples[i] = static_cast<float>(value * gain);
    }
    return samples;
}

std::vector<std::uint8_t> encodeMp3(const std::vector<float>& samples) {
    MemoryFile file;
    SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (out == nullptr) throw std::runtime_error(std::string("the MP3 encoder refused: ") + sf_strerror(nullptr));
    const sf_count_t written = sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Close before the check and the return: the encoder may still write its last bytes into the
    // buffer here, and the handle is freed on the failing path too.
    sf_close(out);
    if (written != static_cast<sf_count_t>(samples.size())) throw std::runtime_error("the MP3 encoder stopped early");
    return std::move(file.bytes);
}

}  // namespace respack
