/*
 * Stands between the play screen's parts and the stage script. Taps, animation callbacks and the
 * opening or closing of sub-rooms arrive at the __callBack methods, which update the shared flags
 * and then call the script with the current location and a tag. _touchFlag gates taps, _arrowLock
 * and _keptInPlace gate the footer, and _step with _talkNext tells whether a talk's end moves the
 * script on. After init the stage waits for the title to finish, which hands control to the
 * script.
 */
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"

#include <utility>
#include <vector>

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/GameRoomName.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"

namespace GamePlay {

int GamePlayLayerCommon::_locationCount = 1;

namespace {
constexpr int kListenerPriority = -300;
constexpr int kRoomNameZ = 25;
constexpr int kFooterZ = 20;
constexpr int kHeaderZ = 256;
constexpr int kCoverZ = 300;
constexpr float kRoomNameDrop = 160;
constexpr float kHeaderDrop = 100;
constexpr float kFadeSeconds = 1.5f;
}  // namespace

bool GamePlayLayerCommon::init(int stageTag) {
    if (!engine::Layer::init()) return false;
    engine::log("GamePlayLayerCommon::init!!");

    _touchListener = engine::EventListenerTouchOneByOne::create();
    // Only the start of a touch is decided by this class; moves and ends go to the base layer. The
    // lambdas hold a plain this, which is why onExit removes the listener.
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    _touchListener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) {
        engine::Layer::onTouchMoved(touch, event);
    };
    _touchListener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) {
        engine::Layer::onTouchEnded(touch, event);
    };
    // Swallowing takes effect only for a touch that onTouchBegan claims, and it claims one just
    // while _touchFlag is false. With taps on it returns false and the touch travels on to the
    // objects.
    _touchListener->setSwallowTouches(true);
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    dispatcher->setPriority(_touchListener, kListenerPriority);
    setKeypadEnabled(true);

    const engine::Size size = getContentSize();
    auto* cover = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), size.width, size.height);
    addChild(cover, kCoverZ, kCoverTag);
    // The cover starts clear and hidden. fadeCover makes it visible before running a fade, since a
    // change of opacity on a hidden node would show nothing.
    cover->setOpacity(0);
    cover->setVisible(false);

    _locationTag = kLocationBarn;
    _stageTag = stageTag;
    engine::log("GamePlayLayerCommon::_stageTag [%d]", _stageTag);
    engine::log("GamePlayLayerCommon::setGameLocation [%d]", _locationTag);

    createLocationLayers();
    createHeaderAndFooter();
    setLocationLayer(kLocationBarn, 0, false);
    // The plate is looked up by its tag, so this has to follow createHeaderAndFooter; earlier it
    // would find nothing and do nothing.
    setRoomNameVisible(true);
    // Every stage starts silent; the script starts the music after the title.
    Sounds::stopBgm();

    if (auto* title =
            common::StageTitle::create(common::NodeHandler(this, &GamePlayLayerCommon::__callBackStageTitle))) {
        addChild(title, kCoverZ, kCoverTag);
        title->show();
    }
    return true;
}

void GamePlayLayerCommon::createHeaderAndFooter() {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Each bar is added only if it could be made. The getters then return null for a missing one,
    // so their callers have to test the result. Heights count from the window's top: in a window
    // 960 high the plate goes to y 800 and the header to y 860.
    if (auto* plate = common::GameRoomName::create()) {
        addChild(plate, kRoomNameZ, kRoomNameTag);
        plate->setPosition(engine::Vec2(0, window.height - kRoomNameDrop));
    }
    if (auto* footer = common::GameFooter::create(this)) {
        footer->setCallBackLeft(common::SenderHandler(this, &GamePlayLayerCommon::__callBackLeft));
        footer->setCallBackRight(common::SenderHandler(this, &GamePlayLayerCommon::__callBackRight));
        addChild(footer, kFooterZ, kFooterTag);
        footer->startPageLink();
    }
    if (auto* header = common::GameHeader::create(this)) {
        header->setCallBackItemTouch(common::SenderHandler(this, &GamePlayLayerCommon::__itemTouchHeader));
        header->setCallBackItemPopup(common::NodeHandler(this, &GamePlayLayerCommon::__itemPopupHeader));
        header->setCallBackHint(common::NodeHandler(this, &GamePlayLayerCommon::__itemTouchHint));
        header->setCallBackHome(common::NodeHandler(this, &GamePlayLayerCommon::__itemTouchHome));
        header->setPosition(engine::Vec2(0, window.height - kHeaderDrop));
        header->updateItemIcons();
        addChild(header, kHeaderZ, kHeaderTag);
        createHeaderButtonsOverTalk();
    }
}

namespace {

// The header's button of that member (Home or Hint), or null.
engine::MenuItemSprite* headerButton(common::GameHeader* header,
                                     engine::MenuItemSprite* common::CCBGameHeader::*member) {
    common::CCBGameHeader* root = header != nullptr ? header->getRoot() : nullptr;
    return root != nullptr ? root->*member : nullptr;
}

}  // namespace

void GamePlayLayerCommon::createHeaderButtonsOverTalk() {
    // The member is captured, not the button, and the header is looked up at the moment of the
    // tap. A header or button that is missing by then makes the tap do nothing. The header
    // receives its own button as the sender, so it handles the tap as if that button had been hit.
    const auto passOn = [this](engine::MenuItemSprite* common::CCBGameHeader::*member) {
        return [this, member](engine::Ref*) {
            common::GameHeader* header = getHeader();
            if (engine::MenuItemSprite* button = headerButton(header, member)) header->__itemEvents(button);
        };
    };
    // An empty node serves as the picture: the item draws nothing and is only an area that takes
    // taps.
    _homeOverTalk =
        engine::MenuItemSprite::create(engine::Node::create(), nullptr, passOn(&common::CCBGameHeader::item009));
    _hintOverTalk =
        engine::MenuItemSprite::create(engine::Node::create(), nullptr, passOn(&common::CCBGameHeader::item008));
    auto* menu = engine::Menu::create(_homeOverTalk, _hintOverTalk, nullptr);
    // With the menu at the layer's origin, positions worked out in the layer's coordinates, as
    // showHeaderButtonsOverTalk does, fit its items unchanged.
    menu->setPosition(engine::Vec2::ZERO);
    menu->setVisible(false);
    // One above the talk (261 against 260), so these items lie over it, yet still below the cover
    // at 300.
    addChild(menu, kTalkZ + 1);
}

void GamePlayLayerCommon::showHeaderButtonsOverTalk(bool shown) {
    // The items exist only when a header was made; without them there is no menu to show and the
    // call ends here.
    auto* menu = _homeOverTalk != nullptr ? dynamic_cast<engine::Menu*>(_homeOverTalk->getParent()) : nullptr;
    if (menu == nullptr) return;
    menu->setVisible(shown);
    if (!shown) return;
    common::GameHeader* header = getHeader();
    const std::pair<engine::MenuItemSprite*, engine::MenuItemSprite*> pairs[] = {
        {_homeOverTalk, headerButton(header, &common::CCBGameHeader::item009)},
        {_hintOverTalk, headerButton(header, &common::CCBGameHeader::item008)},
    };
    for (const auto& [over, button] : pairs) {
        // Each item follows its button's own visibility, so a button that is hidden or missing
        // cannot be tapped through the talk. The test below also guards the use of button, which
        // may be null.
        over->setVisible(button != nullptr && button->isVisible());
        if (!over->isVisible()) continue;
        // Over the button wherever the header has put it.
        const engine::Size size = button->getContentSize();
        // Two opposite corners are converted instead of one corner and a size, so any scale of the
        // header is carried over. A button 80 by 60 drawn at half scale from (100, 800) gives the
        // corners (100, 800) and (140, 830), hence an area of 40 by 30 placed at (120, 815).
        const engine::Vec2 low = convertToNodeSpace(button->convertToWorldSpace(engine::Vec2::ZERO));
        const engine::Vec2 high =
            convertToNodeSpace(button->convertToWorldSpace(engine::Vec2(size.width, size.height)));
        const engine::Size area(high.x - low.x, high.y - low.y);
        over->getNormalImage()->setContentSize(area);
        over->setContentSize(area);
        over->setPosition((low + high) * 0.5f);
    }
    _homeOverTalk->setEnabled(_touchFlag);
}

common::GameHeader* GamePlayLayerCommon::getHeader() const {
    return dynamic_cast<common::GameHeader*>(getChildByTag(kHeaderTag));
}

common::GameFooter* GamePlayLayerCommon::getFooter() const {
    return dynamic_cast<common::GameFooter*>(getChildByTag(kFooterTag));
}

common::GameRoomName* GamePlayLayerCommon::getRoomName() const {
    return dynamic_cast<common::GameRoomName*>(getChildByTag(kRoomNameTag));
}

void GamePlayLayerCommon::setRoomNameVisible(bool visible) {
    if (auto* plate = getChildByTag(kRoomNameTag)) plate->setVisible(visible);
}

void GamePlayLayerCommon::setTouchFlag(bool flag) {
    _touchFlag = flag;
    // Left live while the rest is off, an arrow could take the player away
    // from where the script waits for them.
    if (auto* footer = getFooter()) footer->setTapsEnabled(flag);
    // Home is off too, and a tap there is the talk's again; Hint is never
    // off.
    if (_homeOverTalk != nullptr) _homeOverTalk->setEnabled(flag);
}

void GamePlayLayerCommon::setArrowVisible(bool visible) {
    engine::logTrace("GamePlayLayerCommon::setArrowVisible");
    // The lock blocks hiding as well as showing, so callers must set or clear it in the right
    // order around this call. Being kept in place blocks only showing.
    if (_arrowLock) return;
    if (visible && _keptInPlace) return;
    if (auto* footer = getChildByTag(kFooterTag)) footer->setVisible(visible);
}

void GamePlayLayerCommon::keepPlayerInPlace() {
    engine::logTrace("GamePlayLayerCommon::keepPlayerInPlace");
    _keptInPlace = true;
    // The footer is hidden directly, because setArrowVisible would return early while a sub-room
    // holds the lock.
    if (auto* footer = getChildByTag(kFooterTag)) footer->setVisible(false);
}

void GamePlayLayerCommon::resetLayerOpen(int flag) {
    if (flag != 1) return;
    _openLayerCount = 0;
    // The lock has to go before the arrows are asked for, or setArrowVisible would ignore the
    // request. Any flag other than 1 leaves the count and the lock as they are.
    _arrowLock = false;
    setArrowVisible(true);
}

// Fades of the black cover: the footer is hidden and taps are off while the
// cover fades; a fade-out gives both back when it ends.
void GamePlayLayerCommon::fadeCover(const engine::Color3B& color, engine::FiniteTimeAction* fade) {
    setArrowVisible(false);
    setTouchFlag(false);
    auto* cover = getChildByTag(kCoverTag);
    if (cover == nullptr) return;
    cover->setColor(color);
    cover->setVisible(true);
    cover->runAction(fade);
}

// The names describe the cover, not the place under it: a fade-in brings the cover up until it
// hides the place, a fade-out clears it and shows the place again.
void GamePlayLayerCommon::fadeInLayer() { fadeInLayerWithColor(engine::Color3B(0, 0, 0), kFadeSeconds); }
void GamePlayLayerCommon::fadeOutLayer() { fadeOutLayerWithColor(engine::Color3B(0, 0, 0), kFadeSeconds); }
void GamePlayLayerCommon::fadeInLayerWithTime(float seconds) {
    fadeInLayerWithColor(engine::Color3B(0, 0, 0), seconds);
}
void GamePlayLayerCommon::fadeOutLayerWithTime(float seconds) {
    fadeOutLayerWithColor(engine::Color3B(0, 0, 0), seconds);
}

void GamePlayLayerCommon::fadeInLayerWithColor(const engine::Color3B& color, float seconds) {
    // A new fade to the cover ends any wait for a fade back, and a tap remembered from that one is
    // forgotten.
    _fadingBack = false;
    _tappedDuringFadeBack = nullptr;
    // Every stage ends at the end of a fade to black: the scene after it is
    // built in that frame.
    if (_stageEnd) {
        // _stageEnd must already be true when the fade is started; it is not looked at again when
        // the fade ends.
        letTheStageGo();
        prepareStageEnd();
    }
    fadeCover(color, engine::Sequence::create(engine::FadeIn::create(seconds),
                                              engine::CallFunc::create([this] { __callBackFadeIn(); })));
}

void GamePlayLayerCommon::fadeOutLayerWithColor(const engine::Color3B& color, float seconds) {
    _fadingBack = true;
    _tappedDuringFadeBack = nullptr;
    fadeCover(color, engine::Sequence::create(engine::FadeOut::create(seconds),
                                              engine::CallFunc::create([this] { __callBackFadeOut(); })));
}

void GamePlayLayerCommon::__callBackFadeIn() {
    engine::logTrace("GamePlayLayerCommon::__callBackFadeIn");
    // Taps and arrows are still off here. The script has to start a fade-out or turn them on
    // itself.
    callBackFadeInLayer();
}

void GamePlayLayerCommon::__callBackFadeOut() {
    engine::logTrace("GamePlayLayerCommon::__callBackFadeOut");
    // The order matters: taps come back on before the script is told, so the script can turn them
    // off again, for instance to open a talk. The remembered tap is looked at last and is dropped
    // if the script did so.
    _fadingBack = false;
    setArrowVisible(true);
    setTouchFlag(true);
    callBackFadeOutLayer();
    answerTapDuringFadeBack();
}

void GamePlayLayerCommon::answerTapDuringFadeBack() {
    // The tap is moved to a local first. The field is then free for a new one, and the reference
    // keeps the node alive while the script answers, even if the script removes it from the
    // screen.
    const engine::RefPtr<engine::Node> tapped = std::move(_tappedDuringFadeBack);
    _tappedDuringFadeBack = nullptr;
    if (tapped == nullptr || !_touchFlag) return;
    // Only where the player tapped it still stands: shown, and in the
    // pop-up on top (or the place itself when none shows), not under a
    // talk or a room the script opened as the fade ended.
    for (const engine::Node* node = tapped.get(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible() || !node->isRunning()) return;
    }
    std::vector<common::PopupBase*> shown;
    common::PopupBase::collectShown(this, shown);
    if (!shown.empty()) {
        // The last pop-up collected is taken as the one on top. The walk goes from the tapped node
        // up through its parents: it stops at that pop-up when the node is inside it, and reaches
        // null when the node belongs to the place or to a lower pop-up.
        const engine::Node* top = shown.back();
        const engine::Node* node = tapped.get();
        while (node != nullptr && node != top) node = node->getParent();
        if (node == nullptr) return;
    }
    engine::log("GamePlayLayerCommon: the tap made as the fade back ended is answered");
    // The tap goes through the normal handler, so the script cannot tell it from one made now.
    __callBackLayerItems(tapped.get());
}

void GamePlayLayerCommon::__callBackStageTitle(engine::Node*) {
    // The title is shown once a stage: its sheet and backdrop go once it has
    // (in the next frame, when the title is no more), rather than stay
    // through the stage; the next loading wait decodes them again.
    common::runAfter(this, 0.0f, [] {
        common::StageTitle::dropFrames();
        common::dropPicturesIfUnused(engine::scenefile::picturesNamedIn({common::kStageTitleFile}));
    });
    callBackOnEnterFinish();
}

void GamePlayLayerCommon::startScript(const char* logLine) {
    engine::log("%s", logLine);
    // The step and both flags are set before the text is loaded, so that the end of "t001" is
    // recognised as the script's own.
    _step = 1;
    _firstTalk = true;
    _talkNext = true;
    Sounds::playBgmCurrent();
    Sounds::setBgmVolumeFull();
    loadStageText("t001");
}

void GamePlayLayerCommon::talkOnStep(int nextStep, const char* key) {
    // Set ahead of the load for the same reason. After talkOnStep(4, key) the end of that talk
    // makes scriptTalkEnded return true, and the script finds 4 in _step.
    _step = nextStep;
    _talkNext = true;
    loadStageText(key);
}

bool GamePlayLayerCommon::scriptTalkEnded() {
    if (!_talkNext) {
        showFoundMouseProfile();
        return false;
    }
    // The flag is used up here, so one talk moves the script on once. _firstTalk is cleared too: a
    // script that needs to know whether this was the first talk must read it before calling.
    _talkNext = false;
    _firstTalk = false;
    return true;
}

bool GamePlayLayerCommon::onTouchBegan(engine::Touch*, engine::Event*) {
    engine::logTrace("GamePlayLayerCommon::onTouchBegan");
    if (_touchFlag) {
        engine::log("GamePlayLayerCommon::_touchFlag true");
        return false;
    }
    engine::log("GamePlayLayerCommon::_touchFlag false");
    return true;
}

void GamePlayLayerCommon::__callBackLayerItems(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!_touchFlag) {
        // Only the latest tap made during a fade back is kept, each one replacing the one before.
        // Taps made while the script has them off for other reasons are dropped.
        if (_fadingBack && node != nullptr) _tappedDuringFadeBack = node;
        return;
    }
    const int tag = node != nullptr ? node->getTag() : -1;
    engine::log("GamePlayLayerCommon::__callBackLayerItems tag[%d]", tag);
    callBackLayerItems(_locationTag, tag);
}

void GamePlayLayerCommon::__callBackLayerAnime(engine::Node* sender) {
    // Unlike taps, these callbacks are not gated by _touchFlag and reach the script even while
    // taps are off. A null sender is passed on as tag -1.
    const int tag = sender != nullptr ? sender->getTag() : -1;
    engine::log("GamePlayLayerCommon::__callBackLayerAnime tag[%d]", tag);
    callBackLayerAnime(_locationTag, tag);
}

void GamePlayLayerCommon::__callBackLayerOpen(engine::Node* subRoom) {
    const int tag = subRoom != nullptr ? subRoom->getTag() : -1;
    engine::log("GamePlayLayerCommon::__callBackLayerOpen tag[%d]", tag);
    // The arrows are hidden before the lock is set; the other way round the lock would block the
    // hiding.
    setArrowVisible(false);
    ++_openLayerCount;
    _arrowLock = true;
    callBackLayerOpen(_locationTag, tag);
}

void GamePlayLayerCommon::__callBackLayerClose(engine::Node* subRoom) {
    engine::log("GamePlayLayerCommon::__callBackLayerClose tag[%d]", _openLayerCount);
    // The count before the decrement decides. With two sub-rooms open, the first close sees 2 and
    // leaves the arrows locked; the second sees 1, unlocks them and then asks for them, which
    // still shows nothing if the player is kept in place. The script is told last and finds the
    // new state.
    const int openBefore = _openLayerCount--;
    if (openBefore <= 1) {
        _arrowLock = false;
        setArrowVisible(true);
    }
    callBackLayerClose(_locationTag, subRoom != nullptr ? subRoom->getTag() : -1);
}

void GamePlayLayerCommon::logMissingLayer(int tag) {
    engine::logError("GamePlayLayerCommon: the layer for tag %d could not be made; the script goes on without it", tag);
}

GamePlayLayerCommon* GamePlayLayerCommon::s_entered = nullptr;

void GamePlayLayerCommon::onEnter() {
    engine::Layer::onEnter();
    s_entered = this;
    engine::log("GamePlayLayerCommon::onEnter!!");
}

void GamePlayLayerCommon::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("GamePlayLayerCommon::onEnterTransitionDidFinish");
}

void GamePlayLayerCommon::onExit() {
    if (_touchListener != nullptr) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    // Another stage may have entered before this one leaves. The pointer is cleared only if it
    // still names this layer, so the newer stage stays registered.
    if (s_entered == this) s_entered = nullptr;
    engine::Layer::onExit();
    engine::log("GamePlayLayerCommon::onExit!!");
}

}  // namespace GamePlay
