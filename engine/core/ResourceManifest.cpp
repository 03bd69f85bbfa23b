#include "engine/core/ResourceManifest.h"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace engine {

std::uint64_t hashResourceBytes(const void* bytes, std::size_t length) { return XXH64(bytes, length, 0); }

bool hashResourceFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    std::uint64_t total = 0;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got > 0) {
            XXH64_update(state, buffer, got);
            total += got;
        }
        if (got < sizeof buffer) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    *size = total;
    *hash = XXH64_digest(state);
    XXH64_freeState(state);
    return ok;
}

std::string formatManifest(const std::vector<ManifestEntry>& entries) {
    std::string text;
    char head[64];
    for (const ManifestEntry& entry : entries) {
        std::snprintf(head, sizeof head, "%" PRIu64 " %016" PRIx64 " ", entry.size, entry.hash);
        text += head;
        text += entry.path;
        text += '\n';
    }
    return text;
}

bool parseManifest(const std::string& text, std::vector<ManifestEntry>* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty()) continue;
        ManifestEntry entry;
        int used = 0;
        char hex[17] = {};
        if (std::sscanf(line.c_str(), "%" SCNu64 " %16[0-9a-f] %n", &entry.size, hex, &used) != 2 || used == 0 ||
            std::char_traits<char>::length(hex) != 16 || static_cast<std::size_t>(used) >= line.size() ||
            line[0] < '0' || line[0] > '9') {
            *error = "line " + std::to_string(number) + " is not SIZE HASH PATH: " + line.substr(0, 80);
            return false;
        }
        entry.hash = std::strtoull(hex, nullptr, 16);
        entry.path = line.substr(static_cast<std::size_t>(used));
        out->push_back(std::move(entry));
    }
    return true;
}

std::vector<std::string> findDamagedResources(const std::string& folder, const std::vector<ManifestEntry>& entries,
                                              ManifestCheck check) {
    const bool sizes = check != ManifestCheck::Hashes;
    const bool hashes = check != ManifestCheck::Sizes;
    std::vector<std::string> problems;
    const std::filesystem::path root(folder);
    for (const ManifestEntry& entry : entries) {
        const std::string path = (root / entry.path).string();
        std::error_code code;
        const bool regular = std::filesystem::is_regular_file(path, code);
        const std::uint64_t size = regular ? std::filesystem::file_size(path, code) : 0;
        if (!regular || code) {
            if (sizes) problems.push_back(entry.path + ": missing");
            continue;
        }
        if (size != entry.size) {
            if (sizes) {
                problems.push_back(entry.path + ": " + std::to_string(size) + " bytes where the manifest has " +
                                   std::to_string(entry.size));
            }
            continue;
        }
        if (!hashes) continue;
        std::uint64_t readSize = 0;
        std::uint64_t hash = 0;
        if (!hashResourceFile(path, &readSize, &hash)) {
            problems.push_back(entry.path + ": unreadable");
        } else if (readSize != entry.size || hash != entry.hash) {
            problems.push_back(entry.path + ": damaged (its bytes differ from the manifest's hash)");
        }
    }
    return problems;
}

}  // namespace engine
