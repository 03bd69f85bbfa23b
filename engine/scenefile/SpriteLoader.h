/*
 * Declares the sprite loader, which handles frames and flips itself while TintedNodeLoader takes
 * colour and opacity and BlendedNodeLoader takes blending.
 */
#pragma once

#include "engine/scenefile/TintedNodeLoader.h"
#include "engine/sprites/Sprite.h"

namespace engine::scenefile {

// Sprites: the frame shown, flips, colour, opacity and blending.
class SpriteLoader : public TintedNodeLoader<BlendedNodeLoader<NodeLoader, Sprite>> {
public:
    static SpriteLoader* create();

protected:
    // Must return a Sprite, since BlendedNodeLoader and the overrides below cast the node to one.
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                  CCBReader* reader) override;
    void applyPropertyFlip(Node* node, Node* parent, const std::string& propertyName, bool flipX, bool flipY,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
