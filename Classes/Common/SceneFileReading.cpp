/*
 * Reads a scene file into a node tree, and has the texts of such a file prepared before it is
 * read. Both paths build a library of the default loaders plus the caller's, so a file's class
 * names resolve alike in each. The held keys belong to one texture cache, known by its serial, and
 * the functions that use them compare serials first, because a key means nothing in another cache.
 */
#include "Classes/Common/SceneFileReading.h"

#include "Classes/Common/SpriteFrames.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/scenefile/SceneTexts.h"

namespace common {

engine::Node* readSceneFile(const std::string& file, std::initializer_list<NamedLoader> loaders, const char* caller,
                            engine::scenefile::CCBAnimationManager** player) {
    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    for (const NamedLoader& named : loaders) library->registerNodeLoader(named.className, named.loader);
    auto* reader = new engine::scenefile::CCBReader(library);
    // Autorelease settles the reader's lifetime for both returns below, the early null one
    // included.
    reader->autorelease();
    engine::Node* root = reader->readNodeGraphFromFile(file);
    if (root == nullptr) {
        engine::logError("%s: %s could not be read", caller, file.c_str());
        return nullptr;
    }
    if (player != nullptr) *player = reader->getAnimationManager();
    return root;
}

void prepareSceneTexts(HeldTexts& held, const std::string& file, std::initializer_list<NamedLoader> loaders) {
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return;
    if (held.cacheSerial != textures->getSerial()) {
        // Keys of a cache gone: nothing to let go.
        held.keys.clear();
        held.cacheSerial = textures->getSerial();
    }
    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    for (const NamedLoader& named : loaders) library->registerNodeLoader(named.className, named.loader);
    std::vector<std::string> keys = engine::scenefile::prepareTextsOf(file, library);
    // Keys are appended without a check for duplicates: one that comes back twice is listed twice,
    // and letSceneTextsGo passes on both entries.
    held.keys.insert(held.keys.end(), keys.begin(), keys.end());
}

bool sceneTextsHeld(const HeldTexts& held) {
    engine::TextureCache* textures = textureCache();
    // An empty list must be turned away here, or the loop below would answer true for it.
    if (textures == nullptr || held.keys.empty() || held.cacheSerial != textures->getSerial()) return false;
    for (const std::string& key : held.keys) {
        if (!textures->isTextPrepared(key)) return false;
    }
    return true;
}

void letSceneTextsGo(HeldTexts& held) {
    engine::TextureCache* textures = textureCache();
    if (textures != nullptr && held.cacheSerial == textures->getSerial()) {
        engine::scenefile::letTextsGo(held.keys);
    }
    // Cleared whichever cache is current, so a second call has no keys left to let go twice.
    held.keys.clear();
}

}  // namespace common
