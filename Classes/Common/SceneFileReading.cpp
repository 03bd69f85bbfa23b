#include "Classes/Common/SceneFileReading.h"

#include "engine/core/Director.h"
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
    reader->autorelease();
    engine::Node* root = reader->readNodeGraphFromFile(file);
    if (root == nullptr) {
        engine::logError("%s: %s could not be read", caller, file.c_str());
        return nullptr;
    }
    if (player != nullptr) *player = reader->getAnimationManager();
    return root;
}

void prepareSceneTexts(std::vector<std::string>& held, const std::string& file,
                       std::initializer_list<NamedLoader> loaders) {
    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    for (const NamedLoader& named : loaders) library->registerNodeLoader(named.className, named.loader);
    std::vector<std::string> keys = engine::scenefile::prepareTextsOf(file, library);
    held.insert(held.end(), keys.begin(), keys.end());
}

bool sceneTextsHeld(const std::vector<std::string>& held) {
    engine::Director* director = engine::Director::peekInstance();
    engine::TextureCache* textures = director != nullptr ? director->getTextureCache() : nullptr;
    if (textures == nullptr || held.empty()) return false;
    for (const std::string& key : held) {
        if (!textures->isTextPrepared(key)) return false;
    }
    return true;
}

void letSceneTextsGo(std::vector<std::string>& held) { engine::scenefile::letTextsGo(held); }

}  // namespace common
