// Talks and key items of the common stage layer: the dialogue box over the
// stage, the header's columns and the item close-up.
#include "Classes/Common/DataManager.h"
#include "Classes/Common/Handler.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

namespace GamePlay {

namespace {
constexpr int kCloseUpZ = 31;
// Header columns are numbered from 1, so the scans below run from 1 to 5 inclusive.
constexpr int kColumns = 5;
}  // namespace

std::string GamePlayLayerCommon::getStageTextFileName() const {
    engine::logTrace("GamePlayLayerCommon::getStageTextFileName");
    return engine::formatString(common::kStageTextFileFormat, _stageTag);
}

void GamePlayLayerCommon::loadStageText(const std::string& key) { loadText(getStageTextFileName(), key, true); }

void GamePlayLayerCommon::loadTextFile(const std::string& file, const std::string& key) { loadText(file, key, true); }

// When the box cannot be created, nothing has changed yet: the arrow and the header stay as they
// were, and none of the three text callbacks will run for this talk.
void GamePlayLayerCommon::loadText(const std::string& file, const std::string& key, bool dim) {
    engine::logTrace("GamePlayLayerCommon::loadText");
    engine::log("plistFileName[%s], objectForKeyName[%s]", file.c_str(), key.c_str());
    auto* box = Typewriter::TypewriterLayer::create(this, file, key, dim);
    if (box == nullptr) {
        engine::logError("GamePlayLayerCommon::loadText: the talk \"%s\" cannot be shown", key.c_str());
        return;
    }
    // The callbacks must be in place before show(), because a talk without lines ends inside that
    // call and would otherwise finish without reaching __textAllLoadEnd.
    box->setCallBackTextLoadStart(this, &GamePlayLayerCommon::__textLoadStart);
    box->setCallBackTextLoadEnd(this, &GamePlayLayerCommon::__textLoadEnd);
    box->setCallBackTextAllLoadEnd(this, &GamePlayLayerCommon::__textAllLoadEnd);
    addChild(box, kTalkZ, kTalkTag);
    box->show();
    setArrowVisible(false);
    // A talk that ended as it was shown (no lines) has hidden it already.
    if (box->getParent() != nullptr) showHeaderButtonsOverTalk(true);
}

void GamePlayLayerCommon::__textLoadStart(engine::Node*) {
    engine::logTrace("__textLoadStart::テキストの読み込み開始したらやりたい処理はここに書く");
    setArrowVisible(false);
    textLoadStart();
}

void GamePlayLayerCommon::__textLoadEnd(engine::Node*) {
    engine::logTrace("__textLoadEnd::テキストの読み込みが終了したらやりたい処理はここに書く");
    textLoadEnd();
}

// The arrow and the header are restored before the hook runs. A textAllLoadEnd() that starts the
// next talk through loadText can then hide the arrow again without this method undoing it.
void GamePlayLayerCommon::__textAllLoadEnd(engine::Node*) {
    engine::logTrace("__textAllLoadEnd::テキストの全読み込みが終了したらやりたい処理はここに書く");
    setArrowVisible(true);
    showHeaderButtonsOverTalk(false);
    textAllLoadEnd();
}

void GamePlayLayerCommon::addKeyItem(int itemTag) { addKeyItemWithText(itemTag, "", ""); }

// The close-up needs both a file and a key, so the empty strings from addKeyItem skip it. The item
// goes to the header either way, even if the close-up could not be created.
void GamePlayLayerCommon::addKeyItemWithText(int itemTag, const std::string& file, const std::string& key) {
    if (!file.empty() && !key.empty()) openItemCloseUp(itemTag, file, key);
    if (auto* header = getHeader()) header->addKeyItem(itemTag);
}

void GamePlayLayerCommon::openItemCloseUp(int itemTag, const std::string& file, const std::string& key) {
    auto* closeUp = Thumbnail::ThumbnailLayer::create(itemTag);
    if (closeUp == nullptr) {
        engine::log("GamePlayLayerCommon::openItemCloseUp: no close-up for item %d", itemTag);
        return;
    }
    // Connected before showWithText, so that an opening report, which sets _keyItemPopupFlag,
    // cannot be missed.
    closeUp->setCallBackOpen(this, &GamePlayLayerCommon::__callBackItemsOpen);
    closeUp->setCallBackClose(this, &GamePlayLayerCommon::__callBackItemsClose);
    addChild(closeUp, kCloseUpZ, kCloseUpTag);
    closeUp->showWithText(file, key);
}

// _keyItemPopupFlag decides between opening and switching. With item 3 already open, a sender
// tagged 7 leads to setKeyItem(7) on the same layer, so no second close-up is stacked under
// kCloseUpTag.
void GamePlayLayerCommon::__itemPopupHeader(engine::Node* sender) {
    const int itemTag = sender != nullptr ? sender->getTag() : -1;
    engine::log("GamePlayLayerCommon::__itemPopupHeader _keyItemTag[%d]", itemTag);
    if (!_keyItemPopupFlag) {
        openItemCloseUp(itemTag, "", "");
        return;
    }
    // The cast gives null both for a missing child and for one of another class.
    auto* open = dynamic_cast<Thumbnail::ThumbnailLayer*>(getChildByTag(kCloseUpTag));
    if (open == nullptr) {
        engine::log("GamePlayLayerCommon::__itemPopupHeader: no item close-up is open; nothing to switch");
        return;
    }
    open->setKeyItem(itemTag);
}

void GamePlayLayerCommon::__callBackItemsOpen(engine::Node* closeUp) {
    const int tag = closeUp != nullptr ? closeUp->getTag() : -1;
    engine::log("GamePlayLayerCommon::__callBackItemsOpen tag[%d]", tag);
    setArrowVisible(false);
    _keyItemPopupFlag = true;
    callBackItemsOpen(tag);
}

void GamePlayLayerCommon::__callBackItemsClose(engine::Node* closeUp) {
    const int tag = closeUp != nullptr ? closeUp->getTag() : -1;
    engine::log("GamePlayLayerCommon::__callBackItemsClose tag[%d]", tag);
    setArrowVisible(true);
    // Cleared before the hook, so that a callBackItemsClose() that opens another close-up does not
    // have its flag reset afterwards.
    _keyItemPopupFlag = false;
    if (auto* header = getHeader()) header->updateItemIcons();
    callBackItemsClose(tag);
}

// False when there is no header or no column holds the item. If several columns hold it, the
// highest-numbered one decides, because the scan does not stop at a match.
bool GamePlayLayerCommon::isKeyItemToggled(int itemTag) const {
    auto* header = getHeader();
    if (header == nullptr) return false;
    bool toggled = false;
    for (int column = 1; column <= kColumns; ++column) {
        if (header->getKeyItemTag(column) == itemTag) toggled = header->getToggleFlag(column);
    }
    return toggled;
}

// The header removes by column, not by item, so the item's column has to be looked up first.
void GamePlayLayerCommon::removeKeyItem(int itemTag) {
    auto* header = getHeader();
    if (header == nullptr) return;
    for (int column = 1; column <= kColumns; ++column) {
        if (header->getKeyItemTag(column) == itemTag) header->removeKeyItem(column);
    }
}

void GamePlayLayerCommon::showNezumiProfile(int collection, const std::string& file, const std::string& key,
                                            int zAndTag, const common::NodeHandler& onClose) {
    auto* profile = Thumbnail::nezumiLayer::create(collection);
    if (profile == nullptr) {
        logMissingLayer(zAndTag);
        return;
    }
    if (onClose) profile->setCallBackClose(onClose);
    // One number serves as both z-order and child tag, so the caller's choice fixes the drawing
    // order and the tag to find the profile by.
    addChild(profile, zAndTag, zAndTag);
    profile->showWithText(file, key);
}

// The caller owns known and must keep it between calls: it is set on the first find, and later
// calls return false without a talk or a second profile.
bool GamePlayLayerCommon::findMouse(int collection, bool& known) {
    if (known) return false;
    known = true;
    common::DataManager::getInstance()->setCollectionFlag(collection, true);
    // Queued before the talk starts, since a talk without lines ends at once and its end hook may
    // already look for a due profile.
    _mouseProfilesDue.insert(collection);
    loadTextFile("Common/KeyItemText.plist", "GetNezumi01");
    return true;
}

// Takes one profile per call, so two due mice need two calls. True means an entry was taken, even
// if its layer could not be created.
bool GamePlayLayerCommon::showFoundMouseProfile() {
    if (_mouseProfilesDue.empty()) return false;
    const int collection = *_mouseProfilesDue.begin();
    _mouseProfilesDue.erase(_mouseProfilesDue.begin());
    showNezumiProfile(collection);
    return true;
}

// The sender's tag is a column here, whereas __itemPopupHeader reads it as an item. In the log, 99
// stands for a missing header.
void GamePlayLayerCommon::__itemTouchHeader(engine::Ref* sender) {
    if (!_touchFlag) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    const int column = node != nullptr ? node->getTag() : -1;
    engine::log("GamePlayLayerCommon::__itemTouchHeader _keyItemColumnTag[%d]", column);
    auto* header = getHeader();
    engine::log("GamePlayLayerCommon::__itemTouchHeader _keyItemTag[%d]",
                header != nullptr ? header->getKeyItemTag(column) : 99);
}

}  // namespace GamePlay
