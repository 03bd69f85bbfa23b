/*
 * Maps the class names that scene files give to the loaders that build those nodes. A library
 * starts empty or with the default set, takes further registrations, and answers lookups with a
 * borrowed pointer. The map holds one reference per entry, which the destructor gives back through
 * removeAllLoaders.
 */
#include "engine/scenefile/NodeLoaderLibrary.h"

#include "engine/scenefile/CCBFileLoader.h"
#include "engine/scenefile/ControlLoader.h"
#include "engine/scenefile/LabelBMFontLoader.h"
#include "engine/scenefile/LabelTTFLoader.h"
#include "engine/scenefile/LayerColorLoader.h"
#include "engine/scenefile/LayerGradientLoader.h"
#include "engine/scenefile/LayerLoader.h"
#include "engine/scenefile/MenuItemLoader.h"
#include "engine/scenefile/MenuLoader.h"
#include "engine/scenefile/NodeLoader.h"
#include "engine/scenefile/ParticleSystemQuadLoader.h"
#include "engine/scenefile/Scale9SpriteLoader.h"
#include "engine/scenefile/ScrollViewLoader.h"
#include "engine/scenefile/SpriteLoader.h"

namespace engine::scenefile {

NodeLoaderLibrary* NodeLoaderLibrary::create() {
    auto* library = new NodeLoaderLibrary();
    library->autorelease();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    // Built through create(), so the result is autoreleased in spite of the "new" in the name: a
    // caller that keeps the library has to retain it.
    NodeLoaderLibrary* library = create();
    library->registerDefaultLoaders();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() { removeAllLoaders(true); }

void NodeLoaderLibrary::registerDefaultLoaders() {
    registerNodeLoader("CCNode", NodeLoader::create());
    registerNodeLoader("CCLayer", LayerLoader::create());
    registerNodeLoader("CCLayerColor", LayerColorLoader::create());
    registerNodeLoader("CCLayerGradient", LayerGradientLoader::create());
    registerNodeLoader("CCSprite", SpriteLoader::create());
    registerNodeLoader("CCLabelBMFont", LabelBMFontLoader::create());
    registerNodeLoader("CCLabelTTF", LabelTTFLoader::create());
    registerNodeLoader("CCScale9Sprite", Scale9SpriteLoader::create());
    registerNodeLoader("CCScrollView", ScrollViewLoader::create());
    registerNodeLoader("CCBFile", CCBFileLoader::create());
    registerNodeLoader("CCMenu", MenuLoader::create());
    registerNodeLoader("CCMenuItemImage", MenuItemImageLoader::create());
    registerNodeLoader("CCControlButton", ControlButtonLoader::create());
    registerNodeLoader("CCParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader) {
    if (!loader) return;
    // The reference is taken only if the name was free, so references and entries match. A second
    // loader for "CCSprite" is neither stored nor retained.
    if (_loaders.emplace(className, loader).second) loader->retain();
}

NodeLoader* NodeLoaderLibrary::findNodeLoader(const std::string& className) const {
    auto it = _loaders.find(className);
    return it == _loaders.end() ? nullptr : it->second;
}

void NodeLoaderLibrary::removeAllLoaders(bool releaseLoaders) {
    // The entries are moved to a local map first, so a loader destroyed by release() can no longer
    // be found here. With releaseLoaders false the pointers are dropped but their references stay
    // counted.
    auto loaders = std::move(_loaders);
    _loaders.clear();
    if (releaseLoaders) {
        for (auto& entry : loaders) entry.second->release();
    }
}

}  // namespace engine::scenefile
