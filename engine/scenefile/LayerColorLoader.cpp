/*
 * Makes the layers filled with one colour; their properties are all applied by the inherited
 * loaders.
 */
#include "engine/scenefile/LayerColorLoader.h"

namespace engine::scenefile {

LayerColorLoader* LayerColorLoader::create() {
    auto* loader = new LayerColorLoader();
    loader->autorelease();
    return loader;
}

Node* LayerColorLoader::newNode(Node* parent, CCBReader* reader) { return LayerColor::create(); }

}  // namespace engine::scenefile
