// Resource-manifest reader fuzz target. Every line is kept or refused with a
// text; what is kept names a file inside the folder, and what is said about
// a refused line is one printable line of bounded length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ResourceManifest.h"

namespace {

bool hasControlByte(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::ManifestEntry> entries;
    std::vector<std::string> refused;
    const bool clean = engine::parseManifest(text, &entries, &refused);
    if (clean != refused.empty()) std::abort();
    for (const engine::ManifestEntry& entry : entries) {
        const std::string& path = entry.path;
        if (path.empty() || path.front() == '/' || hasControlByte(path)) std::abort();
        if (("/" + path + "/").find("/../") != std::string::npos) std::abort();
    }
    for (const std::string& line : refused) {
        // "line N: why: " and at most 80 bytes of the line, each at most four wide once escaped.
        if (hasControlByte(line) || line.size() > 80 * 4 + 80) std::abort();
    }
    return 0;
}
