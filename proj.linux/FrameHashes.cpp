#include "FrameHashes.h"

#include <cinttypes>

#include "engine/scene/Director.h"

namespace {

// FNV-1a over the bytes, eight at a time: a picture is megabytes and every
// frame of a long script is hashed.
std::uint64_t hashPixels(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t hash = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (int b = 0; b < 8; ++b) word |= static_cast<std::uint64_t>(bytes[i + b]) << (8 * b);
        hash = (hash ^ word) * kPrime;
    }
    for (; i < bytes.size(); ++i) hash = (hash ^ bytes[i]) * kPrime;
    return hash;
}

}  // namespace

void FrameHashes::afterDraw(engine::Director* director) {
    const bool drawn = director->isFrameDrawn();
    if (drawn || _entries.empty()) _shown = hashPixels(screenshot::readWholeFrame(director).rgba);
    _entries.push_back({_shown, drawn});
}

void FrameHashes::write(std::FILE* out) const {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        std::fprintf(out, "%zu\t%016" PRIx64 "\t%d\n", i + 1, _entries[i].hash, _entries[i].drawn ? 1 : 0);
    }
}
