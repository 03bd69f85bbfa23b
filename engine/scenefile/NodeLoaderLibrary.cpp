#include "engine/scenefile/NodeLoaderLibrary.h"

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

NodeLoaderLibrary* NodeLoaderLibrary::create() {
    auto* library = new NodeLoaderLibrary();
    library->autorelease();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    NodeLoaderLibrary* library = create();
    library->registerDefaultLoaders();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() { removeAllLoaders(true); }

void NodeLoaderLibrary::registerDefaultLoaders() { registerNodeLoader("CCNode", NodeLoader::create()); }

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader) {
    if (!loader) return;
    if (_loaders.emplace(className, loader).second) loader->retain();
}

NodeLoader* NodeLoaderLibrary::findNodeLoader(const std::string& className) const {
    auto it = _loaders.find(className);
    return it == _loaders.end() ? nullptr : it->second;
}

void NodeLoaderLibrary::removeAllLoaders(bool releaseLoaders) {
    auto loaders = std::move(_loaders);
    _loaders.clear();
    if (releaseLoaders) {
        for (auto& entry : loaders) entry.second->release();
    }
}

}  // namespace engine::scenefile
