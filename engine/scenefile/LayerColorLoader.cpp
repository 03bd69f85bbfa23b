#include "engine/scenefile/LayerColorLoader.h"

#include "engine/core/LayerColor.h"

namespace engine::scenefile {

LayerColorLoader* LayerColorLoader::create() {
    auto* loader = new LayerColorLoader();
    loader->autorelease();
    return loader;
}

Node* LayerColorLoader::newNode(Node* parent, CCBReader* reader) { return LayerColor::create(); }

void LayerColorLoader::applyPropertyColor(Node* node, Node* parent, const std::string& propertyName,
                                          const Color3B& color, CCBReader* reader) {
    if (propertyName == "color") {
        node->setColor(color);
    } else {
        LayerLoader::applyPropertyColor(node, parent, propertyName, color, reader);
    }
}

void LayerColorLoader::applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                                         CCBReader* reader) {
    if (propertyName == "opacity") {
        node->setOpacity(value);
    } else {
        LayerLoader::applyPropertyByte(node, parent, propertyName, value, reader);
    }
}

void LayerColorLoader::applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                              const BlendFactors& blendFunc, CCBReader* reader) {
    if (propertyName == "blendFunc") {
        static_cast<LayerColor*>(node)->setBlendFunc(blendFunc);
    } else {
        LayerLoader::applyPropertyBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

}  // namespace engine::scenefile
