#pragma once

// How the game reads one of its scene files: the engine's default loaders
// plus the game's classes under the names the file uses, no owner, and the
// root checked for the class the code expects.

#include <initializer_list>
#include <string>
#include <vector>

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
        return nullptr;
    }
    root->setAnimationManager(player);
    root->logMissingMembers(file);
    return root;
}

// Has the loader draw the text of the file's system-font labels ahead, as
// reading the file with those loaders makes them (see
// engine::scenefile::prepareTextsOf), adding the keys they are held under
// to held.
void prepareSceneTexts(std::vector<std::string>& held, const std::string& file,
                       std::initializer_list<NamedLoader> loaders);
// Whether every text of held is still held by this director's cache (and
// there is one): false after a restart, which made a cache anew.
bool sceneTextsHeld(const std::vector<std::string>& held);
// Lets held's texts go; labels keep what they took.
void letSceneTextsGo(std::vector<std::string>& held);

}  // namespace common
