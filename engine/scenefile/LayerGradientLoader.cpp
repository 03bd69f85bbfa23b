/*
 * Makes gradient layers and sets the colour and opacity of each end and the gradient's vector.
 * Each override takes its own names and leaves the rest to LayerLoader.
 */
#include "engine/scenefile/LayerGradientLoader.h"

namespace engine::scenefile {

LayerGradientLoader* LayerGradientLoader::create() {
    auto* loader = new LayerGradientLoader();
    loader->autorelease();
    return loader;
}

// Has to return a LayerGradient, since the methods below cast to it.
Node* LayerGradientLoader::newNode(Node* parent, CCBReader* reader) { return LayerGradient::create(); }

void LayerGradientLoader::applyPropertyColor(Node* node, Node* parent, const std::string& propertyName,
                                             const Color3B& color, CCBReader* reader) {
    // The cast comes before the name is tested, so the node must be a LayerGradient even for names
    // that are passed on.
    auto* layer = static_cast<LayerGradient*>(node);
    if (propertyName == "startColor") {
        layer->setStartColor(color);
    } else if (propertyName == "endColor") {
        layer->setEndColor(color);
    } else {
        // This calls LayerLoader's version by name and so skips BlendedNodeLoader; a colour
        // property added to that template would not be reached from here.
        LayerLoader::applyPropertyColor(node, parent, propertyName, color, reader);
    }
}

void LayerGradientLoader::applyPropertyByte(Node* node, Node* parent, const std::string& propertyName,
                                            unsigned char value, CCBReader* reader) {
    auto* layer = static_cast<LayerGradient*>(node);
    if (propertyName == "startOpacity") {
        layer->setStartOpacity(value);
    } else if (propertyName == "endOpacity") {
        layer->setEndOpacity(value);
    } else {
        LayerLoader::applyPropertyByte(node, parent, propertyName, value, reader);
    }
}

void LayerGradientLoader::applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName,
                                             const Vec2& point, CCBReader* reader) {
    if (propertyName == "vector") {
        // The point is passed on as read, with no scaling to unit length here.
        static_cast<LayerGradient*>(node)->setVector(point);
    } else {
        LayerLoader::applyPropertyPoint(node, parent, propertyName, point, reader);
    }
}

}  // namespace engine::scenefile
