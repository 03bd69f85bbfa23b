/*
 * Unpacks zlib, gzip and CCZ data into malloc'd buffers and holds the process-wide key for masked
 * CCZ files. The plain inflaters grow their output while they read; the CCZ path takes the length
 * from the header, checks it against the packed size and inflates in one call. A masked CCZ buffer
 * is copied and unmasked with a key stream first, so its key must be set beforehand. Key and
 * cached stream sit behind one mutex and are the state that calls share.
 */
#include "engine/render/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

using image_detail::kMaxDataLength;
using image_detail::readBE16;
using image_detail::readBE32;
using image_detail::readLE32;

constexpr ssize_t kDefaultInflateHint = 256 * 1024;
// Deflate cannot expand data by more than about 1032:1; a CCZ header that
// claims more than that for its stream is lying.
constexpr std::int64_t kMaxDeflateRatio = 1032;

constexpr std::size_t kKeyStreamWords = 1024;
// Masked files XOR their first words fully and then only every 64th word.
constexpr std::size_t kFullyMaskedWords = 512;
constexpr std::size_t kMaskStride = 64;

using KeyStream = std::array<std::uint32_t, kKeyStreamWords>;

// The key stream is the block cipher's encryption of a block of zero words
// (Corrected Block TEA over 1024 words, 6 rounds).
std::shared_ptr<const KeyStream> buildKeyStream(const std::uint32_t key[4]) {
    auto stream = std::make_shared<KeyStream>();
    std::uint32_t* v = stream->data();
    std::fill(v, v + kKeyStreamWords, 0u);
    const std::uint32_t delta = 0x9e3779b9u;
    const unsigned n = kKeyStreamWords;
    // 52 / 1024 is 0 in integers, so 6 rounds run; the second term only counts for blocks of 52
    // words or fewer.
    unsigned rounds = 6 + 52 / n;
    std::uint32_t sum = 0;
    // The words form a ring: z is the word before the current one and y the word after it, so word
    // 0 starts from the last word.
    std::uint32_t z = v[n - 1];
    std::uint32_t y = 0;
    // y, z and sum are captured by reference and must be set before each call. (p & 3) ^ e stays
    // within 0 to 3, the range of the key's index.
    auto mix = [&](unsigned p, unsigned e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        sum += delta;
        const unsigned e = (sum >> 2) & 3;
        unsigned p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            v[p] += mix(p, e);
            z = v[p];
        }
        // p is n - 1 here. The last word's next neighbour is word 0, already changed in this
        // round.
        y = v[0];
        v[n - 1] += mix(p, e);
        z = v[n - 1];
    } while (--rounds);
    return stream;
}

// The key and the stream built from it. The stream is built once per key,
// on the first masked buffer, under the mutex; decoders then hold their own
// reference, so a key change never pulls a stream from under them.
struct KeyState {
    std::mutex mutex;
    bool hasKey = false;
    std::uint32_t key[4] = {0, 0, 0, 0};
    std::shared_ptr<const KeyStream> stream;
};

KeyState& keyState() {
    static KeyState state;
    return state;
}

// Null without a key. The stream is built with the mutex held, so threads that meet their first
// masked buffers together still build only one.
std::shared_ptr<const KeyStream> currentKeyStream() {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.hasKey) return nullptr;
    if (!state.stream) state.stream = buildKeyStream(state.key);
    return state.stream;
}

void writeLE32(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// Works in place and needs at least 12 bytes; inflateCCZBuffer refuses fewer than 16. Word 0 is
// the unpacked length at offset 12, so that field means nothing until this has run. One to three
// bytes after the last whole word stay as they are.
void unmask(unsigned char* buffer, ssize_t len, const KeyStream& stream) {
    unsigned char* words = buffer + 12;
    const std::size_t count = static_cast<std::size_t>(len - 12) / 4;
    auto xorWord = [&](std::size_t index, std::uint32_t key) {
        unsigned char* p = words + index * 4;
        writeLE32(p, readLE32(p) ^ key);
    };
    std::size_t i = 0;
    std::size_t k = 0;
    for (; i < count && i < kFullyMaskedWords; ++i) xorWord(i, stream[k++]);
    // k counts masked words, not positions: word 512 takes stream[512], word 576 takes
    // stream[513]. After 512 such steps k wraps, so word 33280 takes stream[0].
    for (; i < count; i += kMaskStride) {
        if (k >= kKeyStreamWords) k = 0;
        xorWord(i, stream[k++]);
    }
}

}  // namespace

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer && len >= 16 && (std::memcmp(buffer, "CCZ!", 4) == 0 || std::memcmp(buffer, "CCZp", 4) == 0);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    if (!out) return 0;
    *out = nullptr;
    if (!in || inLength <= 0 || inLength > INT32_MAX) return 0;

    // A hint of zero or less becomes 1, because doubling could never grow an empty buffer.
    std::size_t bufferSize = static_cast<std::size_t>(std::clamp<std::int64_t>(outLengthHint, 1, kMaxDataLength));
    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!buffer) return 0;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    // 15 + 32: a zlib or a gzip header, detected from the stream.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        std::free(buffer);
        return 0;
    }

    bool ok = false;
    for (;;) {
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible; the room left in the output then
        // tells a full buffer from missing input.
        if (result != Z_OK && result != Z_BUF_ERROR) break;  // data, memory, dictionary or stream error
        // inflate only stops short of the end with room left in the output
        // when the input ran out: the stream is truncated.
        if (stream.avail_out != 0) break;
        if (static_cast<std::int64_t>(bufferSize) >= kMaxDataLength) break;
        const std::size_t newSize =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(bufferSize) * 2, kMaxDataLength));
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, newSize));
        // A failed realloc leaves the old block valid, and the cleanup after the loop frees it.
        if (!grown) break;
        buffer = grown;
        // The block may have moved, so output goes on from the new address, just past the bytes
        // already written.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }
    const ssize_t total = static_cast<ssize_t>(stream.total_out);
    inflateEnd(&stream);
    // A stream that unpacks to nothing counts as a failure, as 0 is also the error value.
    if (!ok || total <= 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return total;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

ssize_t ZipUtils::inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!buffer || len < 16 || len > INT32_MAX) return -1;

    const bool masked = std::memcmp(buffer, "CCZp", 4) == 0;
    if (!masked && std::memcmp(buffer, "CCZ!", 4) != 0) return -1;
    // Type and version lie before offset 12, where the mask starts, so they can be checked without
    // the key.
    if (readBE16(buffer + 4) != 0) return -1;  // only zlib
    const unsigned version = readBE16(buffer + 6);
    if (masked ? version != 0 : version > 2) return -1;

    const unsigned char* source = buffer;
    std::vector<unsigned char> unmasked;
    if (masked) {
        const std::shared_ptr<const KeyStream> stream = currentKeyStream();
        if (!stream) return -1;
        unmasked.assign(buffer, buffer + len);
        unmask(unmasked.data(), len, *stream);
        source = unmasked.data();
    }

    const std::int64_t expected = readBE32(source + 12);
    const std::int64_t packed = len - 16;
    // Checked before allocating, so that a small file cannot claim a huge buffer: 100 packed bytes
    // may claim at most 103200. With no packed bytes every length is refused.
    if (expected <= 0 || expected > kMaxDataLength || expected > packed * kMaxDeflateRatio) return -1;

    auto* output = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(expected)));
    if (!output) return -1;
    // Holds the room in output going in and the bytes written coming out. A stream longer than the
    // header says fails for want of room; a shorter one succeeds with its real length.
    uLongf unpacked = static_cast<uLongf>(expected);
    const int result = uncompress(output, &unpacked, source + 16, static_cast<uLong>(packed));
    if (result != Z_OK || unpacked == 0) {
        std::free(output);
        return -1;
    }
    *out = output;
    return static_cast<ssize_t>(unpacked);
}

void ZipUtils::setCCZKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.hasKey = true;
    state.key[0] = k0;
    state.key[1] = k1;
    state.key[2] = k2;
    state.key[3] = k3;
    // Without this the stream of the previous key would stay in use.
    state.stream.reset();
}

void ZipUtils::clearCCZKey() {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.hasKey = false;
    state.stream.reset();
}

bool ZipUtils::hasCCZKey() {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.hasKey;
}

}  // namespace engine
