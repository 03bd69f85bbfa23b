#include "Classes/Views/Scene/Games/GameStartScene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/StoreLinks.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/CCBI/GameStart/CCBGameStart.h"
#include "Classes/Views/CCBI/GameStart/PlayHelpLayer.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Destinations.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "proj.linux/services/AdWall.h"
#include "proj.linux/services/Analytics.h"
#include "proj.linux/services/LinkBridge.h"
#include "proj.linux/services/ShareSheet.h"

namespace GameStart {

namespace {

void showIf(engine::Node* node, bool visible) {
    if (node != nullptr) node->setVisible(visible);
}

}  // namespace

engine::Scene* GameStartScene::createScene() { return common::sceneHolding(create()); }

GameStartScene::~GameStartScene() {
    engine::logTrace("GameStartScene::~GameStartScene");
    PlayHelp::PlayHelpPopup::letPicturesGo();
}

bool GameStartScene::init() {
    if (!engine::Layer::init()) return false;
    setKeypadEnabled(true);
    return true;
}

void GameStartScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("GameStartScene::onEnterTransitionDidFinish");
    if (Sounds::getBgmId() != Sounds::kBgmGeneral) {
        Sounds::playBgmGeneral();
        Sounds::setBgmVolumeFull();
    }
    __loadTitle();
    Analytics::trackView("GameStartScene");
}

void GameStartScene::__loadTitle() {
    // The title is built once: a second end of an entry transition (the
    // scene pushed and shown again) keeps the one there.
    if (_title != nullptr) return;
    _title = common::readSceneFileRoot<CCBGameStart>(
        kTitleFile,
        {{"mainLayer", CCBGameStartLoader::loader()}, {"mainLayerBack", PlayHelp::PlayHelpLoader::loader()}},
        "GameStartScene::__loadTitle");
    // Its sprites hold what it shows now; the how-to-play pages its trip
    // asked for stay kept while it is there.
    Loading::letOpeningGo();
    if (_title == nullptr) return;  // logged; the screen stays empty, the back key still works
    _title->setMenuSelector(this, &GameStartScene::__callMenuSelector);
    addChild(_title);
    _title->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    __updateEndingList();
    _title->runTimeline("startTimelineBefore");
}

void GameStartScene::__updateEndingList() {
    auto* data = common::DataManager::getInstance();
    const bool secret = data->getTrueEndFlag();
    const bool good = data->getGoodEndFlag();
    const bool bad = data->getBadEndFlag();
    showIf(_title->endinglist, secret || good || bad);
    showIf(_title->endinglist01On, secret);
    showIf(_title->endinglist02On, good);
    showIf(_title->endinglist03On, bad);
}

void GameStartScene::__callMenuSelector(engine::Ref* sender) {
    // A second finger in the frame a button leaves the title does nothing,
    // not even its sound: the scene change refuses it anyway.
    if (common::sceneChangeAsked()) return;
    const int tag = common::senderTag(sender);
    engine::log("GameStartScene::__callMenuSelector tag[%d]", tag);
    Sounds::playSEButton();
    switch (tag) {
        case startTag:
            engine::log("startTag");
            __callStart();
            break;
        case stageSelectTag:
            engine::log("stageSelectTag");
            __callStageSelect();
            break;
        case hintTag:
            engine::log("hintTag");
            __callHint();
            break;
        case adsTag:
            engine::log("adsTag");
            __callAds();
            break;
        case helpTag:
            engine::log("helpTag");
            __callHelp();
            break;
        case tweetTag:
            engine::log("tweetTag");
            __callTweet();
            break;
        case quillTag:
            engine::log("quillTag");
            __callQuilloryApp();
            break;
        case collectionTag:
            engine::log("collectionTag");
            __callCollection();
            break;
        default: break;
    }
}

void GameStartScene::__callStart() {
    auto* data = common::DataManager::getInstance();
    // A stored stage outside the game's stages (a damaged or edited save)
    // would start a stage that does not exist: the nearest one is used and
    // kept, with the trip.
    const int stored = data->getGameStage();
    const int stage = std::clamp(stored, 1, common::DataManager::kStageCount);
    Loading::LoadingScene::enter(Loading::gamePlayTag, [data, stored, stage] {
        if (stage != stored) {
            engine::log("GameStartScene::__callStart: the stored stage %d is not a stage; %d is used", stored, stage);
            data->setGameStage(stage);
        }
        data->resetStageData(stage);
        data->setGamePlayStage(stage);
    });
}

void GameStartScene::__callStageSelect() {
    engine::logTrace("__callStageSelect");
    Loading::LoadingScene::enter(Loading::stageSelectTag);
}

void GameStartScene::__callHint() {
    engine::logTrace("__callHint");
    Loading::LoadingScene::enter(Loading::hintTag);
}

void GameStartScene::__callAds() {
    engine::logTrace("__callAds");
    Sounds::playSEButton();
    static_AdWall_show();
}

void GameStartScene::__callHelp() {
    engine::logTrace("__callHelp");
    auto* popup = PlayHelp::PlayHelpPopup::create();
    if (popup == nullptr) {
        engine::logError("GameStartScene::__callHelp: the how-to-play pages could not be made");
        return;
    }
    addChild(popup, kHelpPopupTag, kHelpPopupTag);
    popup->show();
}

void GameStartScene::__callTweet() {
    engine::logTrace("__callTweet");
    static_AppTweet_show(common::shareText().c_str());
}

void GameStartScene::__callQuilloryApp() {
    engine::logTrace("__callQuilloryApp");
    static_AppSeries_show(common::makerStorePage().c_str());
}

void GameStartScene::__callCollection() {
    engine::logTrace("__callCollection");
    Loading::LoadingScene::enter(Loading::characterListTag);
}

void GameStartScene::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    // The platform's back key, or escape on a desktop keyboard; any other
    // key (space among them) leaves the game running.
    if (!common::isBackKey(keyCode)) return;
    engine::log("back key pressed");
    // A button has just left the title in this frame: that change stands.
    if (common::sceneChangeAsked()) return;
    // The how-to-play pages close first; the game only from the title itself.
    if (common::giveBackKeyToTopPopup(this)) return;
    engine::Director::getInstance()->end();
}

}  // namespace GameStart
