#include "engine/platform/linux/SoundDecoder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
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

// Reads the whole sound of an open file into out, up to maxFrames frames
// in all.
sf_count_t readSound(SNDFILE* file, const SF_INFO& info, int kept, sf_count_t maxFrames,
                     std::vector<std::int16_t>* out) {
    // Floating-point samples are read as floats, which the library scales
    // to -1..1 (read as integers they would not be scaled).
    return holdsFloats(info.format) ? readAll<float>(file, info.channels, kept, maxFrames, out)
                                    : readAll<short>(file, info.channels, kept, maxFrames, out);
}

bool readExactly(int fd, unsigned char* bytes, std::size_t count, std::int64_t at) {
    return pread(fd, bytes, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
}

// The frames a WAV file's data chunk says it holds, or -1 when it says
// nothing usable (no such chunk near the start, or a streaming writer's
// placeholder size). The library trusts the file's length instead and says
// nothing when the samples stop short of the header.
std::int64_t wavPromisedFrames(int fd, std::int64_t fileSize) {
    unsigned char header[12];
    if (!readExactly(fd, header, 12, 0) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return -1;
    std::int64_t blockAlign = 0;
    std::int64_t at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; ++chunk) {
        unsigned char head[8];
        if (!readExactly(fd, head, 8, at)) return -1;
        const std::uint32_t size = head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uint32_t>(head[7]) << 24;
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 14) {
            unsigned char align[2];
            if (!readExactly(fd, align, 2, at + 8 + 12)) return -1;
            blockAlign = align[0] | align[1] << 8;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (blockAlign <= 0 || size == 0 || size == 0xFFFFFFFFu) return -1;
            return size / blockAlign;
        }
        at += 8 + std::int64_t{size} + (size & 1);
    }
    return -1;
}

// Where each stream of an Ogg file begins when streams follow one another
// (a chained file: each starts with a page flagged as its beginning, after
// the previous one's last page); one entry for a plain file, none for
// something that is not Ogg. Only page headers are read.
std::vector<std::int64_t> oggStreamStarts(int fd, std::int64_t fileSize) {
    constexpr std::size_t kMaxStreams = 1024;
    std::vector<std::int64_t> starts;
    std::int64_t at = 0;
    bool previousEnded = true;
    unsigned char page[27 + 255];
    while (at + 27 <= fileSize && starts.size() < kMaxStreams) {
        if (!readExactly(fd, page, 27, at) || std::memcmp(page, "OggS", 4) != 0) break;
        const int segments = page[26];
        if (!readExactly(fd, page + 27, static_cast<std::size_t>(segments), at + 27)) break;
        std::int64_t body = 0;
        for (int i = 0; i < segments; ++i) body += page[27 + i];
        const unsigned flags = page[5];
        if ((flags & 0x02) != 0 && previousEnded) starts.push_back(at);
        previousEnded = (flags & 0x04) != 0;
        at += 27 + segments + body;
    }
    return starts;
}

// One stream of a chained file, read through the library's virtual input
// as a file of its own.
struct ByteRange {
    int fd;
    sf_count_t begin;
    sf_count_t length;
    sf_count_t position;
};

sf_count_t rangeLength(void* user) { return static_cast<ByteRange*>(user)->length; }

sf_count_t rangeSeek(sf_count_t offset, int whence, void* user) {
    auto* range = static_cast<ByteRange*>(user);
    const sf_count_t base = whence == SEEK_CUR ? range->position : whence == SEEK_END ? range->length : 0;
    range->position = std::clamp<sf_count_t>(base + offset, 0, range->length);
    return range->position;
}

sf_count_t rangeRead(void* bytes, sf_count_t count, void* user) {
    auto* range = static_cast<ByteRange*>(user);
    const sf_count_t wanted = std::clamp<sf_count_t>(count, 0, range->length - range->position);
    const ssize_t got =
        pread(range->fd, bytes, static_cast<std::size_t>(wanted), static_cast<off_t>(range->begin + range->position));
    if (got <= 0) return 0;
    range->position += got;
    return got;
}

sf_count_t rangeWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t rangeTell(void* user) { return static_cast<ByteRange*>(user)->position; }

// Every stream of a chained file, one after another, as long as they keep
// the first one's rate and channels (a change stops the sound there, with
// a line). Closes the descriptor.
bool decodeChained(int fd, const std::string& path, std::int64_t fileSize, const std::vector<std::int64_t>& starts,
                   DecodedSound* out, std::string* error) {
    SF_VIRTUAL_IO io{rangeLength, rangeSeek, rangeRead, rangeWrite, rangeTell};
    sf_count_t total = 0;
    sf_count_t maxFrames = 0;
    int channels = 0;
    for (std::size_t stream = 0; stream < starts.size(); ++stream) {
        const std::int64_t end = stream + 1 < starts.size() ? starts[stream + 1] : fileSize;
        ByteRange range{fd, starts[stream], end - starts[stream], 0};
        SF_INFO info{};
        SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &range);
        if (file == nullptr) {
            if (stream == 0) *error = sf_strerror(nullptr);
            if (stream > 0) {
                logWarning(
                    "sound %s: stream %zu of the %zu chained in it cannot be read (%s); the sound stops before it",
                    path.c_str(), stream + 1, starts.size(), sf_strerror(nullptr));
            }
            break;
        }
        if (stream == 0) {
            if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
                info.samplerate > kMaxSampleRate) {
                *error = "unsupported channel count or sample rate";
                sf_close(file);
                break;
            }
            channels = info.channels;
            out->channels = std::min(info.channels, 2);
            out->sampleRate = info.samplerate;
            maxFrames = static_cast<sf_count_t>(std::min(info.samplerate, 48000)) * SoundDecoder::kMaxSeconds;
        } else if (info.channels != channels || info.samplerate != out->sampleRate) {
            logWarning(
                "sound %s: stream %zu of the %zu chained in it changes to %d channels at %d Hz from %d at %d Hz; "
                "the sound stops before it",
                path.c_str(), stream + 1, starts.size(), info.channels, info.samplerate, channels, out->sampleRate);
            sf_close(file);
            break;
        }
        total += readSound(file, info, out->channels, maxFrames - total, &out->samples);
        const int status = sf_error(file);
        if (status != SF_ERR_NO_ERROR && total == 0) *error = sf_error_number(status);
        sf_close(file);
        if (total >= maxFrames) break;
    }
    close(fd);
    if (total == 0) {
        if (error->empty()) *error = "no sound in the file";
        *out = DecodedSound();
        return false;
    }
    return true;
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
    struct stat stated {};
    const std::int64_t fileSize = fstat(fd, &stated) == 0 ? static_cast<std::int64_t>(stated.st_size) : 0;
    // The library reads the first stream of a chained Ogg file only.
    const std::vector<std::int64_t> streams = oggStreamStarts(fd, fileSize);
    if (streams.size() > 1) return decodeChained(fd, path, fileSize, streams, out, error);
    const std::int64_t promisedFrames = wavPromisedFrames(fd, fileSize);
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

    const sf_count_t total = readSound(file, info, kept, maxFrames, &out->samples);
    const int status = sf_error(file);
    if (status != SF_ERR_NO_ERROR && total == 0) *error = sf_error_number(status);
    sf_close(file);
    if (total == 0) {
        if (error->empty()) *error = "no sound in the file";
        *out = DecodedSound();
        return false;
    }
    if (promisedFrames > total && total < maxFrames) {
        logWarning("sound %s: cut short: %lld of the %lld frames its header gives are there; it plays short",
                   path.c_str(), static_cast<long long>(total), static_cast<long long>(promisedFrames));
    }
    return true;
}

}  // namespace engine
