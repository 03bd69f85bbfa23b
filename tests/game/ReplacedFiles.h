#pragma once

// Files that replace the resource pack's own for one test: damaged or
// lacking scene files and property lists, written into the driver's save
// folder, which the game then searches first.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "support/game/GameDriver.h"
#include "tools/scenewriter/SceneJson.h"
#include "tools/scenewriter/SceneWriter.h"

namespace testing_support {

// From now on the game reads these bytes under that name.
inline void replaceFile(GameDriver& driver, const std::string& name, const std::vector<std::uint8_t>& bytes) {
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

// The same, for a scene file written from its description.
inline void replaceScene(GameDriver& driver, const std::string& name, const std::string& description) {
    replaceFile(driver, name, scenewriter::serialise(scenewriter::documentFromJson(description)));
}

}  // namespace testing_support
