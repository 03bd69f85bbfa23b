#include "engine/scenefile/LayerLoader.h"

#include "engine/scene/Layer.h"

namespace engine::scenefile {

LayerLoader* LayerLoader::create() {
    auto* loader = new LayerLoader();
    loader->autorelease();
    return loader;
}

Node* LayerLoader::newNode(Node* parent, CCBReader* reader) { return Layer::create(); }

void LayerLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                    CCBReader* reader) {
    auto* layer = static_cast<Layer*>(node);
    if (propertyName == "isTouchEnabled") {
        layer->setTouchEnabled(value);
    } else if (propertyName == "isAccelerometerEnabled") {
        layer->setAccelerometerEnabled(value);
    } else if (propertyName == "isMouseEnabled" || propertyName == "isKeyboardEnabled") {
        // The editor offers these for desktop builds; layers here take no
        // mouse, and keyboard input is asked for in code.
    } else {
        NodeLoader::applyPropertyBool(node, parent, propertyName, value, reader);
    }
}

}  // namespace engine::scenefile
