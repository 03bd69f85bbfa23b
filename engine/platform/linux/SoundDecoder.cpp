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

    // Read as floats, which the library scales to -1..1 for every format;
    // reading floating-point files as integers would not be scaled.
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * info.channels));
    sf_count_t total = 0;
    while (total < maxFrames) {
        const sf_count_t want = std::min(kChunkFrames, maxFrames - total);
        const sf_count_t got = sf_readf_float(file, chunk.data(), want);
        if (got <= 0) break;
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const float* in = &chunk[static_cast<std::size_t>(frame * info.channels)];
            for (int channel = 0; channel < kept; ++channel) out->samples.push_back(toSample(in[channel]));
        }
        total += got;
    }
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
