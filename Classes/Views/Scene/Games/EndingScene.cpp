#include "Classes/Views/Scene/Games/EndingScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Games/GameClearScene.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"

namespace Ending {

namespace {

constexpr float kStartDelay = 2.0f;
constexpr float kSecretDelay = 2.5f;
constexpr float kLeaveFade = 3.5f;

constexpr const char* kBadStoryFiles[] = {"CCB/Games/Scenario/BadEnd.ccbi", "CCB/Games/Scenario/BadEnd02.ccbi"};
constexpr const char* kGoodStoryFile = "CCB/Games/Scenario/GoodEnd.ccbi";
constexpr const char* kSecretStoryFile = "CCB/Games/Scenario/SecretEnd.ccbi";
constexpr const char* kBadTextFile = "Games/BadEndingText.plist";
constexpr const char* kGoodTextFile = "Games/GoodEndingText.plist";
constexpr const char* kSecretTextFile = "Games/SecretEndingText.plist";

// Lines of each page of the three endings, one table: each ending's part
// starts with an entry for page 0, which is never told.
constexpr int kLinesPerPage[] = {0, 1, 1, 1, 0, 1, 1, 2, 1, 2, 0, 1, 1, 1, 6, 2};

// How an ending is told. The effects stop at the end of the bad and good
// endings' last page; the secret ending's stop page lies past its pages, so
// only its end stops them.
struct Telling {
    int firstEntry;  // its page 0 in the table
    int pageCount;
    int stopPage;
    const char* statusText;
};
constexpr Telling kBad = {0, 3, 4, "EndingScene::_endingStatus StatusBad!!"};
constexpr Telling kGood = {4, 5, 6, "EndingScene::_endingStatus StatusGood!!"};
constexpr Telling kSecret = {10, 5, 16, "EndingScene::_endingStatus StatusSecret!!"};

const Telling& tellingOf(int kind) {
    switch (kind) {
        case EndingScene::StatusGood: return kGood;
        case EndingScene::StatusSecret: return kSecret;
        default: return kBad;
    }
}

// What decodePicturesAhead keeps until the scene has read its files: the
// last stage lets what it kept go during its closing black, and the
// ending's pictures, decoded before it, must not go with it.
common::KeptPictures& keptAhead() {
    static common::KeptPictures kept;
    return kept;
}

constexpr Scenario::StoryScene::Wording kWording = {"EndingScene", "__showEnding", "__hideEnding", true, true, false};

}  // namespace

EndingScene::EndingScene() : StoryScene(kWording) {}

engine::Scene* EndingScene::createScene(int status) {
    if (engine::Scene* scene = common::sceneHolding(create(status))) return scene;
    engine::logError("EndingScene::createScene: the ending of status %d cannot be told; going to its result", status);
    if (status == StatusBad || status == StatusBad02) return NextStage::GameOverScene::createScene();
    return NextStage::GameClearScene::createScene(status == StatusSecret ? NextStage::GameClearScene::Ending::Secret
                                                                         : NextStage::GameClearScene::Ending::Good);
}

int EndingScene::decodePicturesAhead(int status) {
    std::vector<std::string> pictures;
    switch (status) {
        case StatusSecret:
        case StatusGood: pictures = StoryScene::picturesOf({kGoodStoryFile}); break;
        case StatusBad:
        case StatusBad02: pictures = StoryScene::picturesOf({kBadStoryFiles[status]}); break;
        default: return 0;
    }
    return keptAhead().ask(pictures);
}

EndingScene* EndingScene::create(int status) {
    engine::logTrace("EndingScene::create");
    auto* layer = new EndingScene();
    if (!layer->init(status)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool EndingScene::init(int status) {
    engine::log("EndingScene::init!!");
    if (!engine::Layer::init()) return false;
    listenForTaps();
    const bool built = build(status);
    // Built or not, the pictures are the scene's to hold now.
    keptAhead().letGo();
    return built;
}

bool EndingScene::build(int status) {
    switch (status) {
        case StatusSecret:
            engine::log("%s", kSecret.statusText);
            _secretFollows = true;
            return buildGoodEnding();
        case StatusGood: engine::log("%s", kGood.statusText); return buildGoodEnding();
        case StatusBad:
        case StatusBad02: engine::log("%s", kBad.statusText); return buildBadEnding(status);
        default: engine::log("EndingScene::init: there is no ending of status %d", status); return false;
    }
}

bool EndingScene::buildBadEnding(int status) {
    Sounds::stopBgm();
    _stopPage = kBad.stopPage;
    _endingKind = status;
    common::DataManager::getInstance()->setBadEndFlag(true);
    if (!buildStoryScreen(kBadStoryFiles[status])) return false;
    readScenarioText(kBadTextFile);
    Sounds::playBgmBadEnd();
    return true;
}

bool EndingScene::buildGoodEnding() {
    Sounds::stopBgm();
    _stopPage = kGood.stopPage;
    _endingKind = StatusGood;
    common::DataManager::getInstance()->setGoodEndFlag(true);
    if (!buildStoryScreen(kGoodStoryFile)) return false;
    readScenarioText(kGoodTextFile);
    Sounds::playBgmGoodEnd();
    return true;
}

void EndingScene::buildSecretEnding() {
    Sounds::stopBgm();
    _stopPage = kSecret.stopPage;
    _endingKind = StatusSecret;
    _secretFollows = false;
    common::DataManager::getInstance()->setTrueEndFlag(true);
    // The good ending's screen stays beneath the secret one.
    const bool built = buildStoryScreen(kSecretStoryFile);
    _secretPictures.letGo();
    if (!built) {
        storyEnded();
        return;
    }
    readScenarioText(kSecretTextFile);
    common::runAfter(this, kSecretDelay, [this] { __EndingStart(); });
    common::runAfter(this, kSecretDelay, [] { Sounds::playBgmTrueEnd(); });
}

void EndingScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("EndingScene::onEnter!!");
}

void EndingScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("EndingScene::onEnterTransitionDidFinish");
    if (_secretFollows && !_secretDecodeAsked) {
        _secretDecodeAsked = true;
        _secretPictures.ask(engine::scenefile::picturesNamedIn({kSecretStoryFile}));
    }
    // The result scene is built in the frame the story ends: its pictures
    // are decoded while the story is told.
    if (_endingKind == StatusBad || _endingKind == StatusBad02) {
        NextStage::GameOverScene::decodePicturesAhead();
    } else {
        NextStage::GameClearScene::decodePicturesAhead();
    }
    common::runAfter(this, kStartDelay, [this] { __EndingStart(); });
    _arrivalFrame = engine::Director::getInstance()->getTotalFrames();
    schedule(static_cast<engine::SEL_SCHEDULE>(&EndingScene::letTheStagesGo));
}

void EndingScene::letTheStagesGo(float) {
    // The last stage's play scene is let go in the frame the fade ends; no
    // stage follows the ending without a loading trip that decodes its own,
    // so its text box, talkers, sub-rooms and close-ups, kept for its taps,
    // go too, a few in each frame, rather than stand beside the story's
    // pictures to the title.
    if (engine::Director::getInstance()->getTotalFrames() == _arrivalFrame) return;
    common::letTextBoxPicturesGo();
    GamePlay::letCloseUpPicturesGo();
    if (!common::dropUnusedPicturesFor(Loading::kSweepBudget)) {
        unschedule(static_cast<engine::SEL_SCHEDULE>(&EndingScene::letTheStagesGo));
    }
}

void EndingScene::onExit() {
    engine::log("EndingScene::onExit!!");
    engine::Layer::onExit();
}

void EndingScene::__EndingStart() {
    engine::logTrace("EndingScene::__EndingStart");
    startFirstPage();
}

int EndingScene::linesOnPage(int page) const {
    // A page past the ending's own must not read the next ending's lines.
    const Telling& telling = tellingOf(_endingKind);
    return page >= 1 && page <= telling.pageCount ? kLinesPerPage[telling.firstEntry + page] : 0;
}

void EndingScene::pageTurned() {
    if (_page >= _stopPage) Sounds::stopAllSE();
}

void EndingScene::lineRead() { engine::log("%s", tellingOf(_endingKind).statusText); }

void EndingScene::storyEnded() {
    Sounds::stopAllSE();
    if (_secretFollows && _endingKind == StatusGood) {
        buildSecretEnding();
        return;
    }
    const bool bad = _endingKind == StatusBad || _endingKind == StatusBad02;
    const auto told = _endingKind == StatusSecret ? NextStage::GameClearScene::Ending::Secret
                                                  : NextStage::GameClearScene::Ending::Good;
    common::fadeToScene(kLeaveFade,
                        bad ? NextStage::GameOverScene::createScene() : NextStage::GameClearScene::createScene(told));
}

}  // namespace Ending
