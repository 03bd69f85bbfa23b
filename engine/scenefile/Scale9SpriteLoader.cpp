/*
 * Builds nine-slice sprites from scene files and applies their frame, size and inset properties.
 * newNode creates the sprite, and each handler either calls a setter on it, deliberately drops the
 * property, or passes an unknown name on to NodeLoader.
 */
#include "engine/scenefile/Scale9SpriteLoader.h"

#include "engine/widgets/Scale9Sprite.h"

namespace engine::scenefile {

using extension::Scale9Sprite;

Scale9SpriteLoader* Scale9SpriteLoader::create() {
    auto* loader = new Scale9SpriteLoader();
    loader->autorelease();
    return loader;
}

Node* Scale9SpriteLoader::newNode(Node* parent, CCBReader* reader) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    // The anchor is set at creation, before any property can reach the sprite, so it serves as a
    // default. A null sprite skips this and is returned as null.
    if (sprite) sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    return sprite;
}

void Scale9SpriteLoader::applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                                  SpriteFrame* frame, CCBReader* reader) {
    if (propertyName == "spriteFrame") {
        // A missing frame is passed on: the sprite says so in the log.
        static_cast<Scale9Sprite*>(node)->setSpriteFrame(frame);
    } else {
        NodeLoader::applyPropertySpriteFrame(node, parent, propertyName, frame, reader);
    }
}

void Scale9SpriteLoader::applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                                const BlendFactors& blendFunc, CCBReader* reader) {
    // The slices keep their own blending.
    if (propertyName != "blendFunc") {
        NodeLoader::applyPropertyBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void Scale9SpriteLoader::applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                           CCBReader* reader) {
    // The empty branch keeps the value from reaching NodeLoader. With a "contentSize" of 40x40 and
    // a "preferedSize" of 200x60, only 200x60 is set, whichever comes first in the file.
    if (propertyName == "contentSize") {
        // The editor writes the frame's own size here; "preferedSize" is the
        // size meant.
    } else if (propertyName == "preferedSize") {
        static_cast<Scale9Sprite*>(node)->setPreferredSize(size);
    } else {
        NodeLoader::applyPropertySize(node, parent, propertyName, size, reader);
    }
}

void Scale9SpriteLoader::applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                            CCBReader* reader) {
    auto* sprite = static_cast<Scale9Sprite*>(node);
    // Each inset is a property of its own, so a file that names only some of them leaves the
    // others as the sprite had them.
    if (propertyName == "insetLeft") {
        sprite->setInsetLeft(value);
    } else if (propertyName == "insetTop") {
        sprite->setInsetTop(value);
    } else if (propertyName == "insetRight") {
        sprite->setInsetRight(value);
    } else if (propertyName == "insetBottom") {
        sprite->setInsetBottom(value);
    } else {
        NodeLoader::applyPropertyFloat(node, parent, propertyName, value, reader);
    }
}

}  // namespace engine::scenefile
