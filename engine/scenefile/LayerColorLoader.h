#pragma once

#include "engine/scenefile/LayerLoader.h"

namespace engine::scenefile {

// Layers filled with one colour.
class LayerColorLoader : public LayerLoader {
public:
    static LayerColorLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override;
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override;
};

}  // namespace engine::scenefile
