/*
 * Runs the veil, the box and the typed text that the close-ups share. The owner creates a
 * close-up, adds it to the scene and calls showWithText, which starts the box's opening timeline.
 * _boxShown decides whether a picture is accepted: it starts true for the first one, goes false
 * once creation is done and turns true again at the box's show keyframe. The close keyframe and a
 * missing picture both end in hide, as the back button does.
 */
#include "Classes/Views/CCBI/Common/ThumbnailPopup.h"

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/CCBThumbnail.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"

namespace Thumbnail {

namespace {
// The box's top edge below the top of the screen.
constexpr float kBoxDrop = 125;
}  // namespace

// Defined here because the header only declares LayerColor, and releasing _veil needs the full
// type.
ThumbnailPopup::~ThumbnailPopup() = default;

bool ThumbnailPopup::initPopup(int priority) {
    if (!subLayer::init(priority)) return false;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _veil = engine::LayerColor::create(engine::Color4B(125, 125, 125, 125), window.width, window.height);
    // Lets the anchor set next count, so that the veil hangs from its top left corner.
    _veil->setIgnoreAnchorPointForPosition(false);
    _veil->setAnchorPoint(engine::Vec2(0, 1));
    _veil->setPosition(engine::Vec2(0, window.height));

    _box = common::readSceneFileRoot<CCBThumbnail>(common::kItemPopupFile, {{"itemNode", CCBThumbnailLoader::loader()}},
                                                   "ThumbnailPopup::initPopup");
    if (_box == nullptr) return false;
    _box->setCallbackShowBox(common::NodeHandler(this, &ThumbnailPopup::__callbackShow));
    _box->setCallbackCloseBox(common::NodeHandler(this, &ThumbnailPopup::__callbackClose));
    // From here the veil owns the box. _box is a plain pointer and is good only as long as the box
    // stays the veil's child.
    _veil->addChild(_box);
    _box->setAnchorPoint(engine::Vec2(0, 1));
    // In a window 960 high the box is placed at y 835.
    _box->setPosition(engine::Vec2(0, _veil->getContentSize().height - kBoxDrop));
    return true;
}

bool ThumbnailPopup::initWithPicture(const char* logText, const std::function<void()>& setPicture) {
    // init is virtual: the subclass's version runs, and it must call initPopup for the box to
    // exist.
    if (!init()) return false;
    engine::log("%s", logText);
    setPicture();
    _boxShown = false;
    return true;
}

void ThumbnailPopup::showWithText(const std::string& plistFile, const std::string& key) {
    // Both ways through can end up in code that lets go of the close-up, while its members are
    // still needed here.
    const engine::RefPtr keep(this);
    if (_closeOnShow) {
        engine::log("%s::showWithText: there is no picture to show; the close-up closes", _logName);
        hide();
        return;
    }
    // Cleared before the timeline starts, so that the true set by its keyframe cannot be
    // overwritten.
    _boxShown = false;
    // Added before show, so that on the first showing the back button comes after the veil among
    // the children.
    if (_veil->getParent() == nullptr) addChild(_veil.get());
    _box->runTimeline("showBox");
    show();
    if (!plistFile.empty() && !key.empty()) __loadText(plistFile, key);
}

void ThumbnailPopup::closeWithoutPicture() {
    // Without a parent there is nothing on screen to close yet, so only a mark is left for
    // showWithText.
    if (getParent() == nullptr) {
        _closeOnShow = true;
        return;
    }
    engine::log("%s: there is no picture to show; the close-up closes", _logName);
    const engine::RefPtr keep(this);
    hide();
}

void ThumbnailPopup::setItemPicture(engine::Sprite* sprite) {
    if (!_boxShown) {
        engine::log("%s::setItemPicture: the box is not open yet; the picture stays", _logName);
        return;
    }
    if (sprite == nullptr || _box->item01 == nullptr) {
        engine::logError("%s::setItemPicture: no picture or no frame to put it in; the picture stays", _logName);
        return;
    }
    for (engine::Node* child : _box->item01->getChildren()) engine::log("tag %d", child->getTag());
    // The old picture goes only after the checks above, so a refused one leaves the box as it was.
    _box->item01->removeAllChildrenWithCleanup(true);
    sprite->setVisible(true);
    const engine::Size frame = _box->item01->getContentSize();
    // The position is in the frame's own coordinates: a frame of 300 by 200 puts the picture at
    // (150, 100), its middle.
    sprite->setPosition(engine::Vec2(frame.width / 2, frame.height / 2));
    _box->item01->addChild(sprite);
}

void ThumbnailPopup::__loadText(const std::string& plistFile, const std::string& key) {
    engine::log("%s::__loadText plistFileName[%s]", _logName, plistFile.c_str());
    engine::log("%s::__loadText objectForKeyName[%s]", _logName, key.c_str());
    __setArrowVisible(false);
    auto* textBox = Typewriter::TypewriterLayer::create(this, plistFile, key, false);
    // A text box that was not made sends no reports, so the failure branch must bring back the
    // button hidden above.
    if (textBox == nullptr) {
        engine::logError("%s::__loadText: the text box could not be made", _logName);
        __setArrowVisible(true);
        return;
    }
    // The handlers are set before show, so no report can come too early for them.
    textBox->setCallBackTextLoadStart(this, &ThumbnailPopup::__textLoadStart);
    textBox->setCallBackTextLoadEnd(this, &ThumbnailPopup::__textLoadEnd);
    textBox->setCallBackTextAllLoadEnd(this, &ThumbnailPopup::__textAllLoadEnd);
    addTextBox(textBox);
    textBox->show();
}

void ThumbnailPopup::addTextBox(Typewriter::TypewriterLayer* textBox) { _veil->addChild(textBox); }

void ThumbnailPopup::__textLoadStart(engine::Node*) {
    engine::logTrace("__textLoadStart::テキストの読み込み開始したらやりたい処理はここに書く");
}

void ThumbnailPopup::__textLoadEnd(engine::Node*) {
    engine::logTrace("__textLoadEnd::テキストの読み込みが終了したらやりたい処理はここに書く");
}

void ThumbnailPopup::__textAllLoadEnd(engine::Node*) {
    engine::logTrace("__textAllLoadEnd::テキストの全読み込みが終了したらやりたい処理はここに書く");
    // Ends the hiding begun in __loadText. The other two reports only log, so without this call
    // the back button would stay hidden after the talk.
    __setArrowVisible(true);
}

void ThumbnailPopup::__callbackShow(engine::Node*) {
    engine::log("%s::__callbackShow", _logName);
    // From now on setItemPicture accepts pictures and a tap on an item's picture is answered.
    _boxShown = true;
}

void ThumbnailPopup::__callbackClose(engine::Node*) {
    engine::log("%s::__callbackClose", _logName);
    const engine::RefPtr keep(this);
    hide();
}

void ThumbnailPopup::onEnter() { subLayer::onEnter(); }

void ThumbnailPopup::onEnterTransitionDidFinish() {
    engine::log("%s::onEnterTransitionDidFinish", _logName);
    subLayer::onEnterTransitionDidFinish();
}

void ThumbnailPopup::onExit() {
    engine::log("%s::onExit", _logName);
    subLayer::onExit();
}

}  // namespace Thumbnail
