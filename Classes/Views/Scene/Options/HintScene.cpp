/*
 * Shows the hint menu and sends each tap, by the tag of its button, to a hint box or back to the
 * title. init loads the menu from its scene file, then the sheet, then gives each button its
 * frames; from there __callBackMenu and the back key both end in __callItem, which decides what a
 * tag does. Button numbers double as tags: 1 to 7 are the stages, kMouseHint the mice and kAdsTag
 * the advertisement.
 */
#include "Classes/Views/Scene/Options/HintScene.h"

#include <string>
#include <vector>

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/CHint/CCBHint.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "proj.linux/services/Analytics.h"

namespace Hint {

namespace {

// Equal to HintScene::kLastHint, so the mice's button passes the range check in __callItem and
// opens box 8 like a stage hint.
constexpr int kMouseHint = 8;

struct ButtonFrames {
    std::string normal;
    std::string selected;
    std::string disabled;
};

// Picks the three frame names of a button. The two special numbers are tested first, because the
// numbered pattern would otherwise give them names such as hint_10_off.png. Number 3 gives
// hint_3_off.png, hint_3_on.png and again hint_3_off.png for disabled; the advertisement looks the
// same in every state.
ButtonFrames framesOf(int number) {
    if (number == HintScene::kAdsTag) return {"banner_on.png", "banner_on.png", "banner_on.png"};
    if (number == kMouseHint) return {"hint_nezumi_off.png", "hint_nezumi_on.png", "hint_nezumi_off.png"};
    return {engine::formatString("hint_%d_off.png", number), engine::formatString("hint_%d_on.png", number),
            engine::formatString("hint_%d_off.png", number)};
}

}  // namespace

engine::Scene* HintScene::createScene() { return common::sceneHolding(create()); }

HintScene* HintScene::create() {
    auto* layer = new HintScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Also runs for a layer whose init failed, since create deletes it.
HintScene::~HintScene() {
    engine::logTrace("HintScene::~HintScene");
    sHintLayer::letPicturesGo();
}

bool HintScene::init() {
    engine::logTrace("HintScene::init");
    if (!engine::Layer::init()) return false;

    _hint = common::readSceneFileRoot<CCBHint>(
        kMainFile, {{"mainLayer", CCBHintLoader::loader()}, {"mainLayerBack", CCBHintLoader::loader()}},
        "HintScene::init");
    // The boxes its buttons open were asked for by its trip, and are kept
    // for as long as the scene is there (they go with it), since a box
    // closed and opened again would otherwise find them swept.
    if (_hint == nullptr) return false;
    _hint->setMenuSelector(this, &HintScene::__callBackMenu);
    _hint->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_hint);

    // The reword button is hidden, put back to its unpressed look and disabled, so it neither
    // shows nor takes taps. A file without it is accepted.
    if (_hint->reword != nullptr) {
        _hint->reword->setVisible(false);
        _hint->reword->unselected();
        _hint->reword->setEnabled(false);
    }
    __setHintButtons();
    // Without this the layer would get no key events and onKeyReleased would not run.
    setKeypadEnabled(true);
    return true;
}

void HintScene::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    if (!common::isBackKey(keyCode)) return;
    engine::log("HintScene: back key");
    if (common::giveBackKeyToTopPopup(this)) return;
    // Goes straight to __callItem, so the back key acts as the top button but leaves _lastTapped
    // as it was.
    __callItem(kTopTag);
}

void HintScene::onEnter() { engine::Layer::onEnter(); }

void HintScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("HintScene::onEnterTransitionDidFinish");
    Analytics::trackView("HintScene");
}

void HintScene::onExit() { engine::Layer::onExit(); }

void HintScene::__setHintButtons() {
    // The buttons' frames live in the hint sheet, whether or not the file's
    // own pictures brought it in.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    // The sheet has to be loaded by now, as __setHintButton finds the frames by name. These
    // numbers must match the cases of __getHintButton; one without a case would be skipped.
    for (int number : {1, 2, 3, 4, 5, 6, 7, kAdsTag, kMouseHint}) __setHintButton(number);
}

void HintScene::__setHintButton(int number) {
    const ButtonFrames frames = framesOf(number);
    engine::log("HintScene::normalImage   %s", frames.normal.c_str());
    engine::log("HintScene::selectedImage %s", frames.selected.c_str());
    engine::log("HintScene::disabledImage %s", frames.disabled.c_str());
    engine::MenuItemSprite* button = __getHintButton(number);
    // A button the scene file did not bind is passed over, and the others are still set up.
    if (button == nullptr) return;
    common::setButtonFrames(button, frames.normal, frames.selected, frames.disabled, "HintScene::__setHintButton");
}

// Maps a number to the member bound from the scene file. It reads _hint unchecked, so it may be
// called only after init has loaded the menu. Null means an unknown number or an unbound button.
engine::MenuItemSprite* HintScene::__getHintButton(int number) const {
    switch (number) {
        case 1: return _hint->stage0101;
        case 2: return _hint->stage0201;
        case 3: return _hint->stage0301;
        case 4: return _hint->stage0401;
        case 5: return _hint->stage0501;
        case 6: return _hint->stage0601;
        case 7: return _hint->stage0701;
        case kMouseHint: return _hint->nezumi;
        case kAdsTag: return _hint->ads;
        default: return nullptr;
    }
}

void HintScene::__callBackMenu(engine::Ref* sender) {
    engine::logTrace("HintScene::__callBackMenu");
    _lastTapped = common::senderTag(sender);
    __callItem(_lastTapped);
}

// Hint numbers are taken by range first, so the switch sees only the other tags. For example 8
// opens a box, while 9 and kAdsTag (10) fall through to the default and stay silent.
void HintScene::__callItem(int number) {
    engine::logTrace("HintScene::__callItem");
    if (number >= 1 && number <= kLastHint) {
        Sounds::playSEButton();
        __openHint(number);
        return;
    }
    switch (number) {
        case kTopTag:
            Sounds::playSEButton();
            __callTop();
            break;
        // These two tags make the button sound and nothing else; no box opens and the scene stays.
        case 0:
        case 11: Sounds::playSEButton(); break;
        case 80:
            Sounds::playSEButton();
            Sounds::playSEButton();
            break;
        default:
            // The advertisement and anything unknown do nothing.
            break;
    }
}

// The scene is passed along so that the box opens over it. The number must be a hint number;
// __callItem checks that before calling.
void HintScene::__openHint(int number) { sHintLayer::open(this, number); }

void HintScene::__callTop() {
    engine::logTrace("HintScene::__callTop");
    Sounds::playSEButton();
    // Straight back, no fade: the hint scene is a quick look-up.
    Loading::LoadingScene::enterAtOnce(Loading::backTitleTag);
}

}  // namespace Hint
