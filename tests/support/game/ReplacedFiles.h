#pragma once

// Files that replace the pack's own for one test (damaged or lacking scene
// files): they are written into the driver's save folder, whose copy goes
// first among the search paths, so the game reads them in place of the
// pack's.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "support/game/GameDriver.h"

namespace testing_support {

inline void replaceGameFile(const GameDriver& driver, const std::string& name,
                            const std::vector<std::uint8_t>& bytes) {
    const std::string folder = driver.saveFolder() + "replaced/";
    const std::filesystem::path path = folder + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    if (paths.empty() || paths.front() != folder) paths.insert(paths.begin(), folder);
    files->setSearchPaths(paths);
}

}  // namespace testing_support
