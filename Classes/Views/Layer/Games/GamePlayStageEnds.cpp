// The ways out of a stage: cleared (the next-stage scene), the endings, the
// game over, home to the title through the back-to-title box, and the
// stage's hint.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Handler.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Names.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Games/EndingScene.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "proj.linux/services/Analytics.h"

namespace GamePlay {

namespace {
constexpr float kStageClearFade = 2.0f;
constexpr float kEndingFade = 1.5f;
constexpr float kGameOverFade = 0.5f;
constexpr int kLastStage = 7;

engine::Scene* endingScene(int endingStatus) { return Ending::EndingScene::createScene(endingStatus); }

// The ending a branch of the last stage leads to; -1 for none. The secret
// one follows the good one once every mouse has been found.
int endingStatusOf(int branchStatus, bool collectionComplete) {
    switch (static_cast<Stage07Branch>(branchStatus)) {
        case Stage07Branch::Outfit:
        case Stage07Branch::OutfitAndPerfume: return Ending::EndingScene::StatusBad;
        case Stage07Branch::WithoutOutfit: return Ending::EndingScene::StatusBad02;
        case Stage07Branch::OutfitPerfumeAndMayor:
            return collectionComplete ? Ending::EndingScene::StatusSecret : Ending::EndingScene::StatusGood;
        default: return -1;
    }
}
}  // namespace

void GamePlayLayerCommon::trackStageEnd(int stage) {
    Analytics::trackEvent("Stage", engine::formatString("End%d", stage).c_str(), "iOS", 0);
}

void GamePlayLayerCommon::__endStage() {
    auto* data = common::DataManager::getInstance();
    const int stage = data->getGamePlayStage();
    data->setGameStatus(2);
    engine::log("GatewayScene::__endStage[%d]", stage);
    // Now rather than when the clear scene's animation ends, seconds later:
    // a player who closes the game in between keeps the clear.
    NextStage::NextStageScene::recordStageClear();
    trackStageEnd(stage);
    if (endIfClosingAsked()) return;
    Sounds::stopBgm();
    common::fadeToScene(kStageClearFade, NextStage::NextStageScene::createScene());
}

void GamePlayLayerCommon::callEnding(int branchStatus) {
    auto* data = common::DataManager::getInstance();
    Sounds::stopBgm();
    data->setGameStatus(2);
    data->setCollectionCompFlag();
    trackStageEnd(kLastStage);
    engine::log("GamePlayLayerCommon::callEnding branchStatusTag[%d]", branchStatus);
    // Tapped through the farewell before the stage's pictures had gone, the
    // ending is built with its pictures decoded now: asked for after this,
    // they would stay kept past the ending.
    unschedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::dropPlacesBeforeTheEnding));
    const int endingStatus = endingStatusOf(branchStatus, data->getCollectionCompFlag());
    if (endingStatus < 0 || endIfClosingAsked()) return;
    common::fadeToScene(kEndingFade, endingScene(endingStatus));
}

void GamePlayLayerCommon::prepareEnding(int branchStatus) {
    // No mouse is found after the verdict, and no room or close-up opens
    // again: the profiles' sheet and the rooms and close-ups kept ahead go
    // before the ending's pictures come, rather than stand beside them.
    // What is on screen stays; the rest goes a few pictures a frame, and
    // the ending's pictures are asked for once it has gone.
    common::dropProfilePictures();
    auto* data = common::DataManager::getInstance();
    _endingAhead = endingStatusOf(branchStatus, data->getCollectionCompFlag() || data->isCollectionComplete());
    if (_endingAhead < 0) return;
    letPlacePicturesGo();
    schedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::dropPlacesBeforeTheEnding));
}

void GamePlayLayerCommon::dropPlacesBeforeTheEnding(float) {
    if (common::dropUnusedPicturesFor(Loading::kSweepBudget)) return;
    unschedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::dropPlacesBeforeTheEnding));
    Ending::EndingScene::decodePicturesAhead(_endingAhead);
}

void GamePlayLayerCommon::prepareStageEnd() { NextStage::NextStageScene::decodePicturesAhead(); }

void GamePlayLayerCommon::letTheStageGo() {
    // Kept to the result scene, the rooms, close-ups and talkers of the
    // stage stood beside the next scene's pictures through the black: the
    // later stages keep several times the first's. The hint stays, since
    // it opens whatever the screen does, and the boxes, which every stage
    // opens; what the black leads to is kept by its own decoding ahead.
    if (_stageLetGo) return;
    _stageLetGo = true;
    letPlacePicturesGo();
    common::letTalkersGo();
    common::dropProfilePictures();
    schedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::dropWhatTheStageKept));
}

void GamePlayLayerCommon::dropWhatTheStageKept(float) {
    if (common::dropUnusedPicturesFor(Loading::kSweepBudget)) return;
    unschedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::dropWhatTheStageKept));
    // The stage's small blocks stay in the heap's free lists until the
    // next loading trip gives them back: giving them back here, through
    // the black, holds the allocator's lock while the black's frames
    // allocate, and stops one of them (bench/data/2026-12-17-frames.md).
}

void GamePlayLayerCommon::callStageGameOver() {
    engine::logTrace("GatewayScene::callStageGameOver");
    if (endIfClosingAsked()) return;
    common::fadeToScene(kGameOverFade, NextStage::GameOverScene::createScene());
}

void GamePlayLayerCommon::__itemTouchHome(engine::Node*) {
    if (!_touchFlag) return;
    engine::logTrace("GamePlayLayerCommon::__itemTouchHome");
    openBackTopBox(false);
}

void GamePlayLayerCommon::openBackTopBox(bool closing) {
    auto* box = GamePlay::BackTopBox::create();
    if (box == nullptr) {
        // Without its box the question cannot be asked: the window closes
        // at the next request.
        return;
    }
    if (closing) {
        engine::log("GamePlayLayerCommon: the window asks to close; the back-to-title box asks first");
        box->setCallBack(this, &GamePlayLayerCommon::__callBackCloseYes);
        box->setCallBackClose(this, &GamePlayLayerCommon::__callBackCloseNo);
    } else {
        box->setCallBack(this, &GamePlayLayerCommon::__callBackBackTop);
    }
    addChild(box, BackTopBox::kZOrder, BackTopBox::kTag);
    box->show();
}

bool GamePlayLayerCommon::isBackTopBoxShown() const {
    for (const engine::Node* child : getChildren()) {
        if (dynamic_cast<const BackTopBox*>(child) != nullptr && child->isVisible()) return true;
    }
    return false;
}

namespace {

bool shownInScene(const engine::Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

}  // namespace

void GamePlayLayerCommon::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    if (!common::isBackKey(keyCode)) return;
    std::vector<common::PopupBase*> shown;
    common::PopupBase::collectShown(this, shown);
    // The box answers the key itself; the fade's cover shares its tag.
    for (const common::PopupBase* popup : shown) {
        if (dynamic_cast<const BackTopBox*>(popup) != nullptr) return;
    }
    common::PopupBase* top = shown.empty() ? nullptr : shown.back();
    // A box the player opened over the play (the hint), whatever the stage
    // is doing, as a tap on its close button would.
    if (top != nullptr) {
        const engine::RefPtr keep(top);
        if (top->closeByBackKey()) return;
    }
    if (!_touchFlag) return;
    if (top != nullptr) {
        auto* withBack = dynamic_cast<common::subLayer*>(top);
        if (withBack == nullptr) return;
        engine::Menu* back = withBack->getBackButtonMenu();
        if (back != nullptr && back->getParent() == withBack && back->isEnabled() && shownInScene(back)) {
            engine::log("GamePlayLayerCommon: back key closes the pop-up on top");
            const engine::RefPtr keep(withBack);
            withBack->hide();
            return;
        }
        // A room the stage keeps the player in lies under the header, whose
        // Home still takes taps; a close-up covers it.
        if (dynamic_cast<common::subLayerBase*>(top) == nullptr) return;
    }
    common::GameHeader* header = getHeader();
    common::CCBGameHeader* root = header != nullptr ? header->getRoot() : nullptr;
    if (root == nullptr || root->item009 == nullptr || !shownInScene(root->item009)) return;
    engine::log("GamePlayLayerCommon: back key opens the back-to-title box");
    header->__itemEvents(root->item009);
}

void GamePlayLayerCommon::__callBackBackTop(engine::Node*) { Loading::LoadingScene::enter(Loading::backTitleTag); }

void GamePlayLayerCommon::__callBackCloseYes(engine::Node*) {
    engine::log("GamePlayLayerCommon: yes: the game closes");
    engine::Director::getInstance()->end();
}

void GamePlayLayerCommon::__callBackCloseNo(engine::Node*) {
    engine::log("GamePlayLayerCommon: no to closing; the stage goes on");
    _closeAsked = false;
}

bool GamePlayLayerCommon::askBeforeClosing() {
    GamePlayLayerCommon* stage = s_entered;
    switch (closeAnswer()) {
        case CloseAnswer::Close:
            if (stage == nullptr) return false;
            if (stage->_closeAsked || stage->isBackTopBoxShown()) {
                engine::log("GamePlayLayerCommon: asked to close again; the game closes");
            } else {
                engine::log("GamePlayLayerCommon: asked to close as the stage is left; the game closes");
            }
            return false;
        case CloseAnswer::OneQuestion:
            engine::log("GamePlayLayerCommon: asked to close again within a double click; one question");
            return true;
        case CloseAnswer::Wait:
            if (stage->_closeAsked) {
                engine::log("GamePlayLayerCommon: asked to close again; the game closes once the stage's end is saved");
                return true;
            }
            break;
        case CloseAnswer::Ask: break;
    }
    stage->_closeAsked = true;
    stage->_closeAskedFrame = engine::Director::getInstance()->getTotalFrames();
    if (stage->questionCanShowNow()) {
        stage->openBackTopBox(true);
    } else {
        engine::log("GamePlayLayerCommon: asked to close; the question waits, as the stage heads for its end");
        stage->schedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::askWaitingClose));
    }
    return true;
}

GamePlayLayerCommon::CloseAnswer GamePlayLayerCommon::closeAnswer() {
    const GamePlayLayerCommon* stage = s_entered;
    return stage != nullptr ? stage->closeAnswerOfStage() : CloseAnswer::Close;
}

GamePlayLayerCommon::CloseAnswer GamePlayLayerCommon::closeAnswerOfStage() const {
    // A request that waits for the stage's end keeps waiting however often
    // the player asks: closing now would lose the end it waits to save.
    if (closeRequestWaits()) return CloseAnswer::Wait;
    if (_closeAsked && withinDoubleClick(_closeAskedFrame)) return CloseAnswer::OneQuestion;
    // Nothing of a stage being left is left to lose, and no question would
    // be drawn in it.
    if (_closeAsked || isBackTopBoxShown() || isBeingLeft()) return CloseAnswer::Close;
    return questionCanShowNow() ? CloseAnswer::Ask : CloseAnswer::Wait;
}

bool GamePlayLayerCommon::withinDoubleClick(std::uint32_t askedFrame) {
    // A window manager sends a request for each click of a double click,
    // tens to hundreds of milliseconds apart. Counted in frames, which go
    // on while the loop rests: game time, the same in a test as in play.
    const engine::Director* director = engine::Director::getInstance();
    const double interval = director->getAnimationInterval();
    const auto frames = interval > 0.0 ? static_cast<std::uint32_t>(std::ceil(kDoubleClickSeconds / interval)) : 0u;
    return director->getTotalFrames() - askedFrame <= frames;
}

bool GamePlayLayerCommon::questionCanShowNow() const {
    // Once the stage heads for its end by itself (the black that closes
    // it), the end would come under the box and close the game with its
    // question unanswered; anything else the stage plays by itself (a
    // fade, a timeline, its title) goes on under the box and stops at the
    // next talk or tap, which the box takes first: a talk goes on only
    // with the player's taps.
    return !_stageEnd || _touchFlag || getChildByTag(kTalkTag) != nullptr;
}

bool GamePlayLayerCommon::closeRequestWaits() const {
    return _closeAsked && !isBackTopBoxShown() && !isBeingLeft() && !questionCanShowNow();
}

void GamePlayLayerCommon::askWaitingClose(float) {
    // Left first, the stage ends the game as it goes (onExitTransitionDidStart).
    if (closeRequestWaits()) return;
    unschedule(static_cast<engine::SEL_SCHEDULE>(&GamePlayLayerCommon::askWaitingClose));
    if (_closeAsked && !isBackTopBoxShown() && !isBeingLeft()) openBackTopBox(true);
}

bool GamePlayLayerCommon::isBeingLeft() const {
    engine::Director* director = engine::Director::getInstance();
    if (director->isSceneChangeAsked()) return true;
    const auto* fade = dynamic_cast<const engine::TransitionScene*>(director->getRunningScene());
    return fade != nullptr && fade->getOutScene() != nullptr && fade->getOutScene() == getScene();
}

void GamePlayLayerCommon::onExitTransitionDidStart() {
    engine::Layer::onExitTransitionDidStart();
    // However the stage goes (its end, a game over, an ending, Home), a
    // request still waiting for its question is answered: the game ends.
    if (_closeAsked && s_entered == this) {
        engine::log("GamePlayLayerCommon: the stage is left while a close request waits; the game closes");
        engine::Director::getInstance()->end();
    }
}

bool GamePlayLayerCommon::endIfClosingAsked() {
    GamePlayLayerCommon* stage = s_entered;
    if (stage == nullptr || !stage->_closeAsked) return false;
    engine::log("GamePlayLayerCommon: the stage is over; the game closes as the window asked");
    engine::Director::getInstance()->end();
    return true;
}

// The hint opens whatever the play screen is doing: a player stuck in a
// talk or a puzzle is the one who needs it.
void GamePlayLayerCommon::__itemTouchHint(engine::Node*) { showStageHint(_stageTag); }

void GamePlayLayerCommon::showStageHint(int stage) { Hint::sHintLayer::open(this, stage); }

}  // namespace GamePlay
