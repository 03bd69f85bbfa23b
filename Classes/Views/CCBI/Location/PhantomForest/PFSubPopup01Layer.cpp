/*
 * Shows one item at a stored position and moves it one spot per tap. Creation reads the numbered
 * file under a veil, keeps the file's own caption and runs the "setItem" timeline of the starting
 * position. A tap goes through the root's menu selector to the enabled check, then to the step
 * that works out the new position, tells the owner and runs the "tap" timeline.
 */
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"

#include <string>

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileReading.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/text/Label.h"

namespace PhantomForest {

namespace {

constexpr int kPriority = -134;
constexpr float kFileDrop = 150;
const engine::Color4B kVeil(125, 125, 125, 125);
const char* const kStuckCaption = "Stuck fast. It will not move.";

}  // namespace

PFSubPopup01Layer* PFSubPopup01Layer::create(int closeUpNumber, int itemPosition) {
    auto* closeUp = new PFSubPopup01Layer();
    return common::autoreleasedIf(closeUp, closeUp->initWithItem(closeUpNumber, itemPosition));
}

bool PFSubPopup01Layer::initWithItem(int closeUpNumber, int itemPosition) {
    if (!subLayer::init(kPriority)) return false;
    // Both numbers are stored before the read, which builds the file name from one and places the
    // item by the other.
    _itemPosition = itemPosition;
    _closeUpNumber = closeUpNumber;
    return readNodeGraphFromFile();
}

bool PFSubPopup01Layer::readNodeGraphFromFile() {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    auto* veil = engine::LayerColor::create(kVeil, window.width, window.height);
    addChild(veil);
    // With the anchor point counted, the veil's top-left corner lies on the window's top-left
    // corner, so the veil covers the window exactly.
    veil->setIgnoreAnchorPointForPosition(false);
    veil->setAnchorPoint(engine::Vec2(0, 1));
    veil->setPosition(engine::Vec2(0, window.height));

    _stageTag = common::DataManager::getInstance()->getGamePlayStage();
    const std::string file =
        engine::formatString("CCB/Games/Location/PhantomForest/sub001Popup%02d.ccbi", _closeUpNumber);
    _node = common::readSceneFileRoot<CCBPhantomForestSub>(
        file, {{"stageLayer", CCBPhantomForestSubLoader::loader()}, {"mainLayer", CCBPhantomForestSubLoader::loader()}},
        "PFSubPopup01Layer::readNodeGraphFromFile");
    if (_node == nullptr) return false;
    _node->setMenuSelector(this, &PFSubPopup01Layer::__itemEvents);
    // Measured from the window's top edge: in a window 1136 high the root sits at y 986.
    _node->setPosition(engine::Vec2(0, window.height - kFileDrop));
    veil->addChild(_node);

    // Kept before setEnabled can overwrite it, since the label is the only source of this text.
    // The cast gives null when the tag is missing or is not a label, and the text then stays
    // empty.
    if (auto* caption = dynamic_cast<engine::Label*>(_node->getChildByTag(kCaptionTag))) {
        _tapCaption = caption->getString();
    }
    if (_itemPosition > kPositions) _itemPosition = 1;
    __setItemPos(_itemPosition);
    return true;
}

// Needs the root, so it may be called only after a successful create.
void PFSubPopup01Layer::setEnabled(bool enabled) {
    _enabled = enabled;
    if (auto* caption = dynamic_cast<engine::Label*>(_node->getChildByTag(kCaptionTag))) {
        caption->setString(enabled ? _tapCaption : kStuckCaption);
    }
}

void PFSubPopup01Layer::__itemEvents(engine::Ref*) {
    if (_enabled) __tapItem(_itemPosition);
}

void PFSubPopup01Layer::__tapItem(int position) {
    engine::log("PFSubPopup01Layer::__tapItem itemCnt[%d]", position);
    // The owner may close the close-up in its answer; the move still runs.
    const engine::RefPtr keep(this);
    if (_itemCount) {
        // Position 2 reports 3 to the owner and 4 reports 1, while the timeline below still uses
        // the old number: a tap at 4 runs "tap04".
        _itemPosition = position < kPositions ? position + 1 : 1;
        engine::log("PFSubPopup01Layer::return _itemCnt[%d]", _itemPosition);
        _itemCount(_closeUpNumber, _itemPosition);
    } else {
        engine::log("__itemEvents:: non _handler");
    }
    // The move starts from where the item stood when it was tapped.
    _node->runTimeline(engine::formatString("tap%02d", position));
}

void PFSubPopup01Layer::__setItemPos(int position) {
    engine::log("PFSubPopup01Layer::__setItemPos itemCnt[%d]", position);
    _node->runTimeline(engine::formatString("setItem%02d", position));
}

}  // namespace PhantomForest
