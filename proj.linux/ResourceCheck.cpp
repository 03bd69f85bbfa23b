#include "ResourceCheck.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/DisplayLink.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceManifest.h"
#include "engine/platform/linux/QuitSignals.h"
#include "engine/platform/linux/RegularFile.h"

namespace {

namespace fs = std::filesystem;

// A manifest of garbage would otherwise say thousands of lines.
constexpr std::size_t kNamedRefusals = 10;
// A pack with most of its files gone must still give one line a terminal
// shows whole, well inside what a log line carries.
constexpr std::size_t kMaxNamesBytes = 8 * 1024;

// The manifest's entries: false, having said why, when there are none to
// check against.
bool readManifest(const std::string& folder, std::vector<engine::ManifestEntry>* entries) {
    const std::string path = (fs::path(folder) / engine::kResourceManifestName).string();
    std::error_code code;
    if (!fs::exists(fs::symlink_status(path, code))) {
        engine::logWarning("no %s in %s: the resource files are not checked", engine::kResourceManifestName,
                           folder.c_str());
        return false;
    }
    // A FIFO would wait for a writer forever and a device never ends: the
    // manifest is read as every other file from outside is.
    std::string text;
    std::string error;
    if (!engine::platform::readRegularFile(path, ResourceCheck::kMaxManifestBytes, &text, &error)) {
        // A manifest that is too large is refused from its size, unread.
        engine::logError("%s: the resource files are not checked", error.c_str());
        return false;
    }
    std::vector<std::string> refused;
    engine::parseManifest(text, entries, &refused);
    for (std::size_t i = 0; i < refused.size() && i < kNamedRefusals; ++i) {
        engine::logError("%s: %s; the other lines are checked", path.c_str(), refused[i].c_str());
    }
    if (refused.size() > kNamedRefusals) {
        engine::logError("%s: %zu more lines refused", path.c_str(), refused.size() - kNamedRefusals);
    }
    if (entries->empty()) {
        engine::logWarning("%s lists no files to check: the resource files are not checked", path.c_str());
        return false;
    }
    return true;
}

// findDamagedResources a file at a time, so that reading the pack stops
// at the first file after a quit signal: the run then ends unchecked, at
// once, rather than after the whole pack.
std::vector<std::string> findDamagedUntilQuit(const std::string& folder,
                                              const std::vector<engine::ManifestEntry>& entries,
                                              engine::ManifestCheck check) {
    std::vector<std::string> problems;
    for (const engine::ManifestEntry& entry : entries) {
        if (engine::platform::quitSignal() != 0) break;
        for (std::string& problem : engine::findDamagedResources(folder, {entry}, check)) {
            problems.push_back(std::move(problem));
        }
    }
    return problems;
}

void sayBroken(const std::string& folder, const std::vector<std::string>& problems) {
    std::string names;
    std::size_t named = 0;
    for (; named < problems.size() && names.size() < kMaxNamesBytes; ++named) {
        names += (named == 0 ? "" : "; ") + problems[named];
    }
    if (named < problems.size()) names += "; and " + std::to_string(problems.size() - named) + " more";
    engine::logError(
        "resource files missing or damaged in %s (make the resource pack again: target "
        "game-resources): %s",
        folder.c_str(), names.c_str());
}

}  // namespace

void ResourceCheck::start() {
    std::vector<engine::ManifestEntry> entries;
    if (!readManifest(_folder, &entries)) return;
    _thread = std::thread([this, entries = std::move(entries)] {
        engine::Device::startWorkerThread("resource check");
        std::vector<std::string> problems =
            engine::findDamagedResources(_folder, entries, engine::ManifestCheck::Sizes);
        if (!problems.empty()) {
            // The hashes of the other files are read too, so that the one
            // line names every file at fault (unless a quit cuts that
            // short: then it names what the sizes show).
            std::vector<std::string> every = findDamagedUntilQuit(_folder, entries, engine::ManifestCheck::Both);
            if (engine::platform::quitSignal() == 0) problems = std::move(every);
        } else {
            problems = findDamagedUntilQuit(_folder, entries, engine::ManifestCheck::Hashes);
        }
        if (problems.empty()) return;
        sayBroken(_folder, problems);
        _broken.store(true, std::memory_order_release);
        // The frames read the flag: a loop at rest steps to see it.
        engine::DisplayLink::wake();
    });
}

bool ResourceCheck::finish() {
    if (_thread.joinable()) _thread.join();
    return !broken();
}
