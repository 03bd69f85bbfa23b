#include "Classes/Common/SpriteFrames.h"

#include "engine/core/Log.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

bool setImageFrame(engine::Sprite* sprite, const std::string& frameName, const char* caller) {
    if (sprite == nullptr) {
        engine::log("%s: no sprite to show \"%s\" in", caller, frameName.c_str());
        return false;
    }
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        engine::log("%s: no sprite frame \"%s\"; the picture is left as it was", caller, frameName.c_str());
        return false;
    }
    sprite->setSpriteFrame(frame);
    sprite->setVisible(true);
    return true;
}

engine::Sprite* spriteWithFrame(const std::string& frameName, const char* caller) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        engine::log("%s: no sprite frame \"%s\"", caller, frameName.c_str());
        return nullptr;
    }
    return engine::Sprite::createWithSpriteFrame(frame);
}

}  // namespace common
