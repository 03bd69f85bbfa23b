#include "Classes/Common/SceneFileReading.h"

#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"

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

}  // namespace common
