/*
 * Looks up frames in the shared sprite frame cache to change sprites and buttons, and clears
 * unheld frames and textures out of the caches. The lookups log a missing frame under the caller's
 * name and return false or null. Each sweep asks textureCache() first and touches neither cache
 * when that is null; frames go before textures, because a frame holds its texture. The sweep
 * spread over frames keeps its list in one static record, which a scheduler callback works off
 * from the back.
 */
#include "Classes/Common/SpriteFrames.h"

#include <algorithm>

#include "engine/core/Device.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"

namespace common {

engine::TextureCache* textureCache() {
    engine::Director* director = engine::Director::peekInstance();
    return director != nullptr ? director->getTextureCache() : nullptr;
}

bool setImageFrame(engine::Sprite* sprite, const std::string& frameName, const char* caller) {
    if (sprite == nullptr) {
        engine::logError("%s: no sprite to show \"%s\" in", caller, frameName.c_str());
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

bool setButtonFrames(engine::MenuItemSprite* button, const std::string& normal, const std::string& selected,
                     const std::string& disabled, const char* caller) {
    if (button == nullptr) {
        engine::log("%s: no button to show \"%s\" on", caller, normal.c_str());
        return false;
    }
    // A missing frame does not stop the states after it: with normal and disabled found but
    // selected missing, two images are replaced and the result is still false.
    bool all = true;
    if (auto* sprite = spriteWithFrame(normal, caller)) button->setNormalImage(sprite);
    else
        all = false;
    if (auto* sprite = spriteWithFrame(selected, caller)) button->setSelectedImage(sprite);
    else
        all = false;
    if (auto* sprite = spriteWithFrame(disabled, caller)) button->setDisabledImage(sprite);
    else
        all = false;
    return all;
}

void dropUnusedPictures() {
    // Frames first: the textures of the frames dropped are then unused too
    // and go in the same sweep.
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return;
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    textures->removeUnusedTextures();
}

bool dropUnusedPicturesFor(std::chrono::microseconds budget) {
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return false;
    // The frame sweep runs in full on every step and is not counted against the budget, which goes
    // to the textures alone.
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    return textures->removeUnusedTextures(budget);
}

void dropPicturesIfUnused(const std::vector<std::string>& pictures) {
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return;
    for (const std::string& picture : pictures) {
        const engine::Texture2D* texture = textures->getTextureForKey(picture);
        // A kept picture is skipped before its frames are looked at, so it keeps them as well as
        // its texture.
        if (texture == nullptr || textures->isTextureKept(picture)) continue;
        // Frames that nothing else holds would still hold the texture, and the removal below would
        // then find it in use.
        engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFramesOf(texture);
        textures->removeTextureIfUnused(picture);
    }
}

namespace {

struct PicturesToDrop {
    std::vector<std::string> pictures;
    std::chrono::microseconds budget{};
    bool waitAFrame = false;
};
PicturesToDrop& picturesToDrop() {
    // The record's address never changes, so it also serves as the target under which the callback
    // is scheduled and unscheduled.
    static PicturesToDrop drop;
    return drop;
}

void dropSomePictures() {
    PicturesToDrop& drop = picturesToDrop();
    // The first call after scheduling only clears the flag; dropping begins with the second.
    if (drop.waitAFrame) {
        drop.waitAFrame = false;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    // The clock is read after each picture, so a call drops at least one and may overrun the
    // budget. With five pictures of 1.5 ms each and a budget of 2 ms, the calls drop two, two and
    // one.
    while (!drop.pictures.empty()) {
        dropPicturesIfUnused({drop.pictures.back()});
        drop.pictures.pop_back();
        if (std::chrono::steady_clock::now() - start >= drop.budget) break;
    }
    if (!drop.pictures.empty()) return;
    // Reached once the list is empty, also when it was empty from the start, so the callback does
    // not go on running for nothing.
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(&drop);
    if (engine::TextureCache* textures = textureCache()) textures->runOnLoader(&engine::Device::releaseFreedMemory);
}

}  // namespace

void dropPicturesOverFrames(std::vector<std::string> pictures, std::chrono::microseconds budget) {
    if (textureCache() == nullptr) return;
    PicturesToDrop& drop = picturesToDrop();
    // Pictures left over from an earlier call are forgotten here, not dropped; they stay cached
    // until something else removes them.
    drop.pictures = std::move(pictures);
    drop.budget = budget;
    drop.waitAFrame = true;
    engine::Director::getInstance()->getScheduler()->schedulePerFrame([](float) { dropSomePictures(); }, &drop, 0,
                                                                      false);
}
}  // namespace common
