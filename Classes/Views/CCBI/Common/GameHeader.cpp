/*
 * Turns taps on the bar into calls of the owner's handlers and keeps each column's two pictures in
 * step with its saved item and its saved selected flag. setItemIcon draws and saves an item, and
 * addKeyItem, updateItemIcons and __iconItemVisible go through it; __itemBackOn and __itemBackOff
 * do the same for the flag. No item or flag is cached, so __itemEvents reads DataManager afresh at
 * each tap. Where a column's pictures cannot be found, the saved values are still written.
 */
#include "Classes/Views/CCBI/Common/GameHeader.h"

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/Common/PlayFurniture.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"

namespace common {

namespace {
constexpr int kTouchPriority = -154;
constexpr const char* kBlankPicture = "Image/spacer.png";
constexpr int kEmpty = DataManager::kEmptyKeyTag;
constexpr int kColumnCount = DataManager::kHeaderColumnCount;
}  // namespace

CCBGameHeader::CCBGameHeader() : SceneFileRoot("CCBGameHeader") {
    bindMenuSelector();
    bindMember("background", &background);
    bindMember("headerBack", &headerBack);
    bindMember("items", &items);
    bindMember("item008", &item008);
    bindMember("item009", &item009);
}

GameHeader* GameHeader::create(engine::Ref* owner) {
    return autoreleaseIfInitialised(new (std::nothrow) GameHeader(), owner);
}

bool GameHeader::init(engine::Ref* owner) {
    if (!initBar(owner, kTouchPriority)) return false;
    engine::logTrace("GameHeader::init");
    auto* root = readAndAdoptRoot<CCBGameHeader>(this, kSceneFile, "GameHeader::init", kRootTag, kRootTag);
    if (root == nullptr) return false;
    root->setMenuSelector(this, &GameHeader::__itemEvents);
    return true;
}

CCBGameHeader* GameHeader::getRoot() const { return dynamic_cast<CCBGameHeader*>(getChildByTag(kRootTag)); }

// Finds the column's menu item by its tag and takes its first two children. The result is both
// pictures or neither, which is why callers test only `normal` before using the pair.
GameHeader::ColumnPictures GameHeader::columnPictures(int column) const {
    CCBGameHeader* root = getRoot();
    engine::Node* item = root != nullptr && root->items != nullptr ? root->items->getChildByTag(column) : nullptr;
    ColumnPictures pictures;
    if (item != nullptr && item->getChildrenCount() >= 2) {
        pictures.normal = dynamic_cast<engine::Sprite*>(item->getChildren().at(0));
        pictures.selected = dynamic_cast<engine::Sprite*>(item->getChildren().at(1));
    }
    if (pictures.normal == nullptr || pictures.selected == nullptr) {
        engine::log("GameHeader: column %d has no pictures to show", column);
        return {};
    }
    return pictures;
}

void GameHeader::showBlank(const ColumnPictures& pictures) {
    engine::Texture2D* blank = engine::Director::getInstance()->getTextureCache()->addImage(kBlankPicture);
    if (blank == nullptr) {
        engine::logError("GameHeader: the blank picture %s is missing; the column keeps its picture", kBlankPicture);
        return;
    }
    // The whole image, unrotated: the sprite may have shown a sheet frame.
    const engine::Rect whole(engine::Vec2::ZERO, blank->getContentSize());
    for (engine::Sprite* sprite : {pictures.normal, pictures.selected}) {
        sprite->setTexture(blank);
        sprite->setTextureRect(whole, false, whole.size);
    }
}

void GameHeader::showThumbnails(int item, const ColumnPictures& pictures) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(kThumbnailSheet);
    // Item 7 reads "thumbnail07_on.png" for the selected picture and "thumbnail07_off.png" for the
    // normal one.
    const std::string on = engine::formatString("thumbnail%02d_on.png", item);
    const std::string off = engine::formatString("thumbnail%02d_off.png", item);
    engine::log("setItemIcon filenameOn  Name[%s]", on.c_str());
    engine::log("setItemIcon filenameOff Name[%s]", off.c_str());
    engine::SpriteFrame* onFrame = frames->getSpriteFrameByName(on);
    engine::SpriteFrame* offFrame = frames->getSpriteFrameByName(off);
    // Both frames are checked before either is set, so a column can't end up with one picture of
    // the new item and one of the old.
    if (onFrame == nullptr || offFrame == nullptr) {
        engine::logError("GameHeader: the thumbnails of item %d are missing; the column keeps its picture", item);
        return;
    }
    pictures.normal->setSpriteFrame(offFrame);
    pictures.selected->setSpriteFrame(onFrame);
    // A tap on the item opens its close-up with a larger picture: the loader
    // decodes it now, so that the tap's frame need not.
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    const std::string detail = Thumbnail::ThumbnailLayer::pictureOfItem(item);
    // Skipped when the item has no larger picture or the cache already holds it. No callback is
    // passed because nothing here waits for the result.
    if (!detail.empty() && textures->getTextureForKey(detail) == nullptr) textures->addImageAsync(detail, nullptr);
}

void GameHeader::setItemIcon(int item, int column) {
    // Item 21, for example, is one past the last and is turned into the empty value, so it is
    // neither drawn nor saved.
    if (item != kEmpty && (item < 1 || item > kItemCount)) {
        // Never an item: the column shows, and is, empty.
        engine::log("GameHeader::setItemIcon item[%d] is no item; column %d stays empty", item, column);
        item = kEmpty;
    }
    const ColumnPictures pictures = columnPictures(column);
    if (pictures.normal != nullptr) {
        if (item == kEmpty) {
            showBlank(pictures);
        } else {
            showThumbnails(item, pictures);
        }
        // Only the display goes back to unselected here; the saved flag is left as it is, so
        // callers that need it cleared do that themselves.
        pictures.normal->setVisible(true);
        pictures.selected->setVisible(false);
    }
    // Stands outside the picture check on purpose of the rule that the save decides what a column
    // holds: the item is saved even when there was nothing to draw on.
    DataManager::getInstance()->setKeyTag(column, item);
}

void GameHeader::setItemBackVisible(int column, bool on) {
    const ColumnPictures pictures = columnPictures(column);
    if (pictures.normal == nullptr) return;
    // The normal picture stays visible in both states; selecting only switches the other one on or
    // off.
    pictures.normal->setVisible(true);
    pictures.selected->setVisible(on);
}

void GameHeader::__itemBackOn(int column) {
    engine::log("GameHeader __itemBackOn[%d]", column);
    setItemBackVisible(column, true);
    DataManager::getInstance()->setToggleKeyFlag(column, true);
}

void GameHeader::__itemBackOff(int column) {
    engine::log("GameHeader __itemBackOff[%d]", column);
    setItemBackVisible(column, false);
    DataManager::getInstance()->setToggleKeyFlag(column, false);
}

void GameHeader::selectColumn(int column) {
    // Goes through every column, so at most one flag stays set. A number that is no column, such
    // as 0, leaves none selected.
    for (int each = 1; each <= kColumnCount; ++each) {
        if (each == column) {
            __itemBackOn(each);
        } else {
            __itemBackOff(each);
        }
    }
}

// Clears the saved flag and item, then has setItemIcon put the blank picture in. The hiding
// doesn't last: setItemIcon makes the normal picture visible again.
void GameHeader::__iconItemVisible(int column) {
    engine::log("GameHeader __iconItemVisible tag[%d]", column);
    const ColumnPictures pictures = columnPictures(column);
    if (pictures.normal != nullptr) {
        pictures.normal->setVisible(false);
        pictures.selected->setVisible(false);
    }
    // An empty column cannot stay chosen: the next item put there would
    // count as chosen while it is shown as not.
    DataManager::getInstance()->setToggleKeyFlag(column, false);
    DataManager::getInstance()->setKeyTag(column, kEmpty);
    setItemIcon(kEmpty, column);
}

void GameHeader::addKeyItem(int item) {
    if (item < 1 || item > kItemCount) {
        engine::log("GameHeader::addKeyItem item[%d] is no item; nothing added", item);
        return;
    }
    // The lowest empty column wins: with 1 and 2 taken, the item goes into 3. There is no check
    // for duplicates, so adding the same item twice fills two columns.
    for (int column = 1; column <= kColumnCount; ++column) {
        if (getKeyItemTag(column) == kEmpty) {
            setItemIcon(item, column);
            return;
        }
    }
}

void GameHeader::removeKeyItem(int column) { __iconItemVisible(column); }

void GameHeader::updateItemIcons() {
    for (int column = 1; column <= kColumnCount; ++column) {
        // Clears the selection in the save data too, not just on screen. setItemIcon then writes
        // the item back, so a saved number that is no item becomes empty.
        __itemBackOff(column);
        setItemIcon(getKeyItemTag(column), column);
    }
}

int GameHeader::getKeyItemTag(int column) { return DataManager::getInstance()->getKeyTag(column); }

bool GameHeader::getToggleFlag(int column) { return DataManager::getInstance()->getToggleKeyFlag(column); }

void GameHeader::__tapItemBegan(engine::Ref* sender, int item) {
    engine::log("GameHeader::__tapItemBegan!");
    // __itemEvents has already returned for an empty column, so this test matters to direct
    // callers.
    if (item != kEmpty) _itemTouch(sender);
}

void GameHeader::__tapItemPopup(engine::Node* node) {
    engine::log("GameHeader::__tapItemPopup!");
    _itemPopup(node);
}

void GameHeader::__itemEvents(engine::Ref* sender) {
    engine::Node* button = tappedButton(sender);
    if (button == nullptr) return;
    // The owner's handlers may take the header out of the scene (home leads
    // out of it); the header still has work to do after them.
    const engine::RefPtr keep(this);
    const int tag = button->getTag();
    // Set before any handler runs, so a handler can ask getLastTag() which button it was called
    // for.
    _lastTag = tag;
    Sounds::playSEButton();

    if (tag == kHomeTag) {
        _home(this);
        return;
    }
    if (tag == kHintTag) {
        _hint(this);
        return;
    }
    // Any tag other than home and hint is taken as a column number. Those two have returned by
    // now, so they leave the selection unchanged.
    const int column = tag;
    // Read before the handlers run, so the close-up request below carries the item that was tapped
    // even if the touch handler changes the column.
    const int item = getKeyItemTag(column);
    if (item == kEmpty) return;

    engine::log("GameHeader::tap!");
    __tapItemBegan(sender, item);
    // The flag must be read before selectColumn sets it, or the first tap would already open the
    // close-up. Tapping column 2 twice: the first tap finds the flag off and just selects; the
    // second finds it on and asks for the close-up.
    if (getToggleFlag(column)) {
        engine::log("GameHeader::pop!");
        // The node only carries the item number in its tag; it is not added to the scene here.
        auto* request = engine::Node::create();
        request->setTag(item);
        __tapItemPopup(request);
    }
    // Runs after a close-up request as well, so the column stays selected and a third tap asks
    // again.
    selectColumn(column);
}

}  // namespace common
