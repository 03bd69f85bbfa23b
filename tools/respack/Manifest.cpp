/*
 * Walks a pack folder, takes the size and hash of each file it keeps and stores the sorted list in
 * the manifest at the folder's root. The figures come from the bytes on disk, so it has to run
 * after the pack's files are written. The new text is compared with the manifest already there,
 * and only a different one is saved.
 */
#include "tools/respack/Manifest.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "engine/core/ResourceManifest.h"

namespace respack {

namespace fs = std::filesystem;

int writeManifest(const fs::path& out) {
    std::vector<engine::ManifestEntry> entries;
    for (const auto& item : fs::recursive_directory_iterator(out)) {
        if (!item.is_regular_file()) continue;
        const std::string name = fs::relative(item.path(), out).generic_string();
        // A leading dot or a "/." further in marks a dot file or folder, so ".respack-manifest"
        // and "a/.b/c.png" are both left out.
        if (name == engine::kResourceManifestName || name.rfind('.', 0) == 0 || name.find("/.") != std::string::npos ||
            item.path().extension() == ".respack-tmp") {
            continue;
        }
        engine::ManifestEntry entry;
        entry.path = name;
        if (!engine::hashResourceFile(item.path().string(), &entry.size, &entry.hash)) {
            throw std::runtime_error(item.path().string() + ": cannot be read for the manifest");
        }
        entries.push_back(std::move(entry));
    }
    // Directory order is unspecified; without the sort, equal packs could give different text and
    // defeat the comparison below.
    std::sort(entries.begin(), entries.end(),
              [](const engine::ManifestEntry& a, const engine::ManifestEntry& b) { return a.path < b.path; });
    const std::string text = engine::formatManifest(entries);
    const fs::path path = out / engine::kResourceManifestName;
    // Rewritten only when it changes, like every file of the pack.
    {
        std::ifstream old(path, std::ios::binary);
        const std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (old && current == text) return static_cast<int>(entries.size());
    }
    const fs::path temporary = path.string() + ".respack-tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    fs::rename(temporary, path);
    return static_cast<int>(entries.size());
}

}  // namespace respack
