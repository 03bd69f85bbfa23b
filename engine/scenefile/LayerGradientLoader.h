#pragma once

#include "engine/scenefile/LayerLoader.h"

namespace engine::scenefile {

// Layers filled with a two-colour gradient.
class LayerGradientLoader : public LayerLoader {
public:
    static LayerGradientLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override;
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override;
    void applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                            CCBReader* reader) override;
};

}  // namespace engine::scenefile
