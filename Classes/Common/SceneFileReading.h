#pragma once

// How the game reads one of its scene files: the engine's default loaders
// plus the game's classes under the names the file uses, no owner, and the
// root checked for the class the code expects.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/BrokenInstall.h"
#include "engine/core/Log.h"

namespace engine {
class Node;
namespace scenefile {
class CCBAnimationManager;
class NodeLoader;
}  // namespace scenefile
}  // namespace engine

namespace common {

// A game class under the class name a scene file gives it.
struct NamedLoader {
    const char* className;
    engine::scenefile::NodeLoader* loader;
};

// The file's root (autoreleased) and its timeline player, or null with a log
// line naming the caller when the file cannot be read.
engine::Node* readSceneFile(const std::string& file, std::initializer_list<NamedLoader> loaders, const char* caller,
                            engine::scenefile::CCBAnimationManager** player = nullptr);

// The same, for a root of a scene-file root class: it gets the file's
// timeline player, and its members the file did not give are logged. A root
// of another class is refused (null, with a log line).
template <class Root>
Root* readSceneFileRoot(const std::string& file, std::initializer_list<NamedLoader> loaders, const char* caller) {
    engine::scenefile::CCBAnimationManager* player = nullptr;
    engine::Node* node = readSceneFile(file, loaders, caller, &player);
    if (node == nullptr) return nullptr;
    auto* root = dynamic_cast<Root*>(node);
    if (root == nullptr) {
        engine::log("%s: the root of %s is not of the class the game reads it as", caller, file.c_str());
        engine::reportBrokenInstall(engine::InstallFile::SceneFile, file,
                                    "its root is not of the class the game reads it as");
        return nullptr;
    }
    root->setAnimationManager(player);
    root->logMissingMembers(file);
    return root;
}

// Texts asked for ahead, with the cache they are held in: a director made
// anew has another cache, where these keys are not held.
struct HeldTexts {
    std::vector<std::string> keys;
    std::uint64_t cacheSerial = 0;
};

// Has the loader draw the text of the file's system-font labels ahead, as
// reading the file with those loaders makes them (see
// engine::scenefile::prepareTextsOf), adding what it holds to held.
void prepareSceneTexts(HeldTexts& held, const std::string& file, std::initializer_list<NamedLoader> loaders);
// Whether held has texts and this director's cache still holds them all.
bool sceneTextsHeld(const HeldTexts& held);
// Lets held's texts go (in the cache that holds them, if it is still
// this director's); labels keep what they took.
void letSceneTextsGo(HeldTexts& held);

}  // namespace common
