/*
 * Creates plain sprites and gives them the frame and flips read from a scene file, passing other
 * property names of these two kinds on to the base loaders.
 */
#include "engine/scenefile/SpriteLoader.h"

namespace engine::scenefile {

SpriteLoader* SpriteLoader::create() {
    auto* loader = new SpriteLoader();
    loader->autorelease();
    return loader;
}

// The sprite starts without a frame; "displayFrame" supplies it later, if the frame is found.
Node* SpriteLoader::newNode(Node* parent, CCBReader* reader) { return Sprite::create(); }

void SpriteLoader::applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                            SpriteFrame* frame, CCBReader* reader) {
    if (propertyName == "displayFrame") {
        // A frame that could not be found leaves the sprite as it was.
        if (frame) static_cast<Sprite*>(node)->setSpriteFrame(frame);
    } else {
        NodeLoader::applyPropertySpriteFrame(node, parent, propertyName, frame, reader);
    }
}

void SpriteLoader::applyPropertyFlip(Node* node, Node* parent, const std::string& propertyName, bool flipX, bool flipY,
                                     CCBReader* reader) {
    if (propertyName == "flip") {
        // One file property carries both flips, so both axes are set each time, and a false value
        // undoes an earlier flip.
        static_cast<Sprite*>(node)->setFlippedX(flipX);
        static_cast<Sprite*>(node)->setFlippedY(flipY);
    } else {
        NodeLoader::applyPropertyFlip(node, parent, propertyName, flipX, flipY, reader);
    }
}

}  // namespace engine::scenefile
