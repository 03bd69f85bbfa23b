#include "ResourceCheck.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ResourceManifest.h"

namespace {

int logProblems(const std::string& folder, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        engine::logError("resource file %s", (std::filesystem::path(folder) / problem).string().c_str());
    }
    return static_cast<int>(problems.size());
}

}  // namespace

int ResourceCheck::start() {
    const std::string manifestPath = (std::filesystem::path(_folder) / engine::kResourceManifestName).string();
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) {
        engine::logWarning("no %s in %s: the resource files are not checked", engine::kResourceManifestName,
                           _folder.c_str());
        return 0;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<engine::ManifestEntry> entries;
    std::string error;
    if (!engine::parseManifest(text, &entries, &error)) {
        engine::logWarning("%s: %s; the resource files are not checked", manifestPath.c_str(), error.c_str());
        return 0;
    }
    const int faulty =
        logProblems(_folder, engine::findDamagedResources(_folder, entries, engine::ManifestCheck::Sizes));
    _hashes = std::thread([this, entries = std::move(entries)] {
        _damaged = logProblems(_folder, engine::findDamagedResources(_folder, entries, engine::ManifestCheck::Hashes));
    });
    return faulty;
}

int ResourceCheck::finish() {
    if (_hashes.joinable()) _hashes.join();
    return _damaged;
}
