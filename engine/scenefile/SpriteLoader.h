#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// Sprites: the frame shown, flips, colour, opacity and blending.
class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                  CCBReader* reader) override;
    void applyPropertyFlip(Node* node, Node* parent, const std::string& propertyName, bool flipX, bool flipY,
                           CCBReader* reader) override;
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override;
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override;
};

}  // namespace engine::scenefile
