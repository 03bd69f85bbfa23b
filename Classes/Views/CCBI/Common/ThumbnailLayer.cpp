/*
 * Fills the shared box with an item's picture or a mouse's profile. Each create goes through made
 * to keyItemTag, and from there initWithPicture runs init and then the setter for the number
 * given. The setters can be called again later, but a new picture is taken only while the box is
 * open. An item's box also answers taps by typing a text; a profile sets no tap handler.
 */
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"

#include <cstdio>
#include <new>
#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/CCBThumbnail.h"
#include "engine/core/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/Label.h"

namespace Thumbnail {

namespace {
constexpr int kItemPriority = -152;
constexpr int kNezumiPriority = -400;
constexpr int kTextBoxZOrder = 260;
constexpr const char* kItemTextFile = "Common/KeyItemText.plist";

// Makes the close-up with create's step; null when it fails.
template <class Popup, class Step>
Popup* made(Popup* popup, Step step) {
    // A popup whose step fails has not been autoreleased yet, so it is deleted directly below;
    // deleting the null of a failed allocation does nothing.
    if (popup != nullptr && step(popup)) {
        popup->autorelease();
        return popup;
    }
    delete popup;
    return nullptr;
}
}  // namespace

ThumbnailLayer* ThumbnailLayer::create(int itemTag) {
    engine::logTrace("ThumbnailLayer::create");
    return made(new (std::nothrow) ThumbnailLayer(),
                [itemTag](ThumbnailLayer* layer) { return layer->keyItemTag(itemTag); });
}

bool ThumbnailLayer::keyItemTag(int itemTag) {
    return initWithPicture("ThumbnailLayer::keyItemTag", [this, itemTag] { setKeyItem(itemTag); });
}

bool ThumbnailLayer::init() {
    engine::logTrace("ThumbnailLayer::init");
    if (!initPopup(kItemPriority)) return false;
    _stageTag = common::DataManager::getInstance()->getGamePlayStage();
    // Needs the box, so it must follow initPopup, which returns false when there is none.
    getBox()->setMenuSelector(this, &ThumbnailLayer::itemEvents);
    return true;
}

std::string ThumbnailLayer::pictureOfItem(int itemTag) {
    // The empty name is the sign for "no picture" that setKeyItem turns into closing.
    if (itemTag < kFirstItem || itemTag > kLastItem) return "";
    // Every item has a picture of its own, the closet key (20) too: it is
    // gold with a wardrobe on its bow, not the padlock key's iron one.
    char file[64];
    // File numbers run one behind the tags: item 1 gives item00.png and item 20 gives item19.png.
    std::snprintf(file, sizeof file, "Image/Games/ThumbnailDetail/item%02d.png", itemTag - 1);
    return file;
}

std::string ThumbnailLayer::__getItemThumbnailName(int itemTag) {
    std::string name = pictureOfItem(itemTag);
    engine::log("__getItemThumbnailName Name[%s]", name.c_str());
    return name;
}

void ThumbnailLayer::setKeyItem(int itemTag) {
    _itemTag = itemTag;
    const std::string file = __getItemThumbnailName(itemTag);
    // Tag 0 or 21, for example, ends here: a close-up already in the scene closes now, one not yet
    // added closes in showWithText.
    if (file.empty()) {
        closeWithoutPicture();
        return;
    }
    // Lifts the mark an earlier tag without a picture may have left, so that tag 99 followed by 5
    // before showing still opens the box.
    keepPicture();
    engine::Sprite* picture = engine::Sprite::create(file);
    if (picture == nullptr) {
        engine::logError("ThumbnailLayer::setKeyItem: %s cannot be shown; the picture stays", file.c_str());
        return;
    }
    setItemPicture(picture);
}

void ThumbnailLayer::itemEvents(engine::Ref*) {
    engine::logTrace("ThumbnailLayer::itemEvents");
    if (!isBoxShown()) return;
    char key[32];
    // The key uses the tag as it is, unlike the picture's file: item 5 has the text sThumbnail05
    // but the picture item04.png.
    std::snprintf(key, sizeof key, "sThumbnail%02d", _itemTag);
    engine::log("itemEvents Name[%s]", key);
    __loadKeyItemText(key);
}

void ThumbnailLayer::__loadKeyItemText(const std::string& key) { __loadText(kItemTextFile, key); }

// Replaces the base's plain add: the high order puts the text box over veil children of a lower
// order, and the tag lets it be found there.
void ThumbnailLayer::addTextBox(Typewriter::TypewriterLayer* textBox) {
    getVeil()->addChild(textBox, kTextBoxZOrder, kTextBoxTag);
}

nezumiLayer* nezumiLayer::create(int collectionNumber) {
    engine::logTrace("nezumiLayer::create");
    return made(new (std::nothrow) nezumiLayer(),
                [collectionNumber](nezumiLayer* layer) { return layer->keyItemTag(collectionNumber); });
}

bool nezumiLayer::keyItemTag(int collectionNumber) {
    return initWithPicture("nezumiLayer::keyItemTag", [this, collectionNumber] { setNezumiNumber(collectionNumber); });
}

bool nezumiLayer::init() {
    engine::logTrace("nezumiLayer::init");
    if (!initPopup(kNezumiPriority)) return false;
    // The box is the item close-up's, whose words ask for a tap on the
    // picture; a profile's picture is only looked at, so they go.
    if (engine::Layer* content = getBox()->items) {
        // The labels are hidden, not removed, so the list is not changed while the loop walks it.
        for (engine::Node* child : content->getChildren()) {
            if (dynamic_cast<engine::Label*>(child) != nullptr) child->setVisible(false);
        }
    }
    return true;
}

void nezumiLayer::setNezumiNumber(int collectionNumber) {
    // Set before the picture is tried, so getNezumiNumber gives the new number even when the old
    // picture stays.
    _nezumiNumber = collectionNumber;
    const std::string frame = common::profileFrameOf(collectionNumber);
    engine::log("__getItemThumbnailName Name[%s]", frame.c_str());
    // A stage's own mice have their pictures cut out ahead; any other mouse
    // takes the whole sheet.
    auto* sheets = engine::SpriteFrameCache::getInstance();
    // The frame must be in the cache before the next line asks for it by name.
    if (!sheets->hasCutSpriteFrame(frame)) sheets->addSpriteFramesWithFile(common::kProfileSheet);
    engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(frame);
    if (picture == nullptr) {
        engine::log("nezumiLayer::setNezumiNumber: the sheet has no %s; the picture stays", frame.c_str());
        return;
    }
    setItemPicture(picture);
}

}  // namespace Thumbnail
