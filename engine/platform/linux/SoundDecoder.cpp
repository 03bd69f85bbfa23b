#include "engine/platform/linux/SoundDecoder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/platform/linux/PosixFiles.h"

namespace engine {

namespace {

constexpr int kMaxChannels = 64;
constexpr int kMaxSampleRate = 384000;
constexpr sf_count_t kChunkFrames = 4096;
constexpr sf_count_t kReserveFrames = sf_count_t{1} << 20;

// Opens a regular file only: a pipe or a device at the path would block or
// never end.
int openRegularFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = platform::files::errorText(errno);
        return -1;
    }
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *error = "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

// Out-of-range values clip; a NaN is silence.
std::int16_t toSample(float value) {
    if (!(value == value)) return 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

std::int16_t toSample(short value) { return value; }

// Samples that the file (or its decoder) holds as floating point. Every
// other kind holds integers, which the library turns into 16-bit ones
// exactly (wider ones cut to their top 16 bits); through floats they would
// come back scaled by 32767 and rounded, one off on most samples.
bool holdsFloats(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return true;
        default: return false;
    }
}

sf_count_t readFrames(SNDFILE* file, float* chunk, sf_count_t frames) { return sf_readf_float(file, chunk, frames); }
sf_count_t readFrames(SNDFILE* file, short* chunk, sf_count_t frames) { return sf_readf_short(file, chunk, frames); }

// Reads up to maxFrames frames, keeping the first `kept` channels of each.
template <class Sample>
sf_count_t readAll(SNDFILE* file, int channels, int kept, sf_count_t maxFrames, std::vector<std::int16_t>* out) {
    std::vector<Sample> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    sf_count_t total = 0;
    while (total < maxFrames) {
        const sf_count_t want = std::min(kChunkFrames, maxFrames - total);
        const sf_count_t got = readFrames(file, chunk.data(), want);
        if (got <= 0) break;
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const Sample* in = &chunk[static_cast<std::size_t>(frame * channels)];
            for (int channel = 0; channel < kept; ++channel) out->push_back(toSample(in[channel]));
        }
        total += got;
    }
    return total;
}

}  // namespace

bool SoundDecoder::decode(const std::string& path, DecodedSound* out, std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    *out = DecodedSound();
    error->clear();
    if (path.empty()) {
        *error = "no file name";
        return false;
    }
    const int fd = openRegularFile(path, error);
    if (fd < 0) return false;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        *error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 || info.samplerate > kMaxSampleRate) {
        *error = "unsupported channel count or sample rate";
        sf_close(file);
        return false;
    }

    const int kept = std::min(info.channels, 2);
    // The length cap counts at the usual rate at most, so that a rate of
    // hundreds of kilohertz cannot make it a gigabyte.
    const sf_count_t maxFrames = static_cast<sf_count_t>(std::min(info.samplerate, 48000)) * kMaxSeconds;
    out->channels = kept;
    out->sampleRate = info.samplerate;
    // The header's frame count is a hint only: a damaged file may claim
    // anything.
    if (info.frames > 0) out->samples.reserve(static_cast<std::size_t>(std::min(info.frames, kReserveFrames) * kept));

    // Floating-point samples are read as floats, which the library scales
    // to -1..1 (read as integers they would not be scaled).
    const sf_count_t total = holdsFloats(info.format)
                                 ? readAll<float>(file, info.channels, kept, maxFrames, &out->samples)
                                 : readAll<short>(file, info.channels, kept, maxFrames, &out->samples);
    const int status = sf_error(file);
    if (status != SF_ERR_NO_ERROR && total == 0) *error = sf_error_number(status);
    sf_close(file);
    if (total == 0) {
        if (error->empty()) *error = "no sound in the file";
        *out = DecodedSound();
        return false;
    }
    return true;
}

}  // namespace engine
