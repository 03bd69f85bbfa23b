#include "Classes/Views/Scene/LoadingScene.h"

#include "Classes/Views/Layer/Options/PlayHelpPopup.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Layer/Games/StagePictures.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/Games/PrologueScene.h"
#include "Classes/Views/Scene/Games/SplashScene.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "Classes/Views/Scene/LoadingNode.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/scenefile/ScenePictures.h"

namespace Loading {

namespace {

constexpr const char* kLoadingFile = "CCB/Options/Loading.ccbi";
constexpr float kPictureY = 160.0f;

// The music ids the router compares with, as Sounds numbers its tracks.
constexpr int kSecretEndTrack = 4;
constexpr int kStageClearTrack = 5;

// Each builder is the one place that names its scene.
engine::Scene* buildTitle() { return GameStart::GameStartScene::createScene(); }
engine::Scene* buildPlay() { return GamePlay::GamePlayScene::createScene(); }
engine::Scene* buildPrologue() { return Prologue::PrologueScene::createScene(); }
engine::Scene* buildHint() { return Hint::HintScene::createScene(); }
engine::Scene* buildStageSelect() { return StageSelect::StageSelectScene::createScene(); }
engine::Scene* buildCharacterList() { return CharacterList::CharacterListScene::createScene(); }

// The loading picture's files, kept once asked for.
std::vector<std::string>& keptPictures() {
    static std::vector<std::string> kept;
    return kept;
}

// The tip's text, held for the whole game (one small texture).
common::HeldTexts& heldTip() {
    static common::HeldTexts held;
    return held;
}

}  // namespace

int LoadingScene::keepPicturesAhead() {
    return common::keepPicturesAhead(keptPictures(), engine::scenefile::picturesNamedIn({kLoadingFile}));
}

void LoadingScene::prepareTipAhead() {
    if (common::sceneTextsHeld(heldTip())) return;
    common::letSceneTextsGo(heldTip());
    common::prepareSceneTexts(heldTip(), kLoadingFile, {{"itemNode", LoadingNodeLoader::loader()}});
}

engine::Scene* LoadingScene::createScene(int tag) {
    auto* layer = create();
    if (layer == nullptr) return nullptr;
    if (!hasDestination(tag)) {
        engine::log("LoadingScene::createScene: no scene for destination tag %d; going to the title", tag);
        tag = backTitleTag;
    }
    layer->_destinationTag = tag;
    return common::sceneHolding(layer);
}

bool LoadingScene::enter(int tag) { return common::fadeToScene(kCallerFadeSeconds, createScene(tag)); }

LoadingScene* LoadingScene::create() {
    auto* layer = new LoadingScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LoadingScene::hasDestination(int tag) {
    switch (tag) {
        case gameStartTag:
        case gamePlayTag:
        case backTitleTag:
        case gameOverTag:
        case hintTag:
        case splashTag:
        case stageSelectTag:
        case nextStageTag:
        case prologueTag:
        case characterListTag: return true;
        default: return false;
    }
}

LoadingScene::~LoadingScene() {
    engine::logTrace("LoadingScene::~LoadingScene");
    common::liftPictureMarks(_sparedPictures);
    common::dropUnusedPictures();
}

bool LoadingScene::init() {
    if (!engine::Layer::init()) return false;
    engine::logTrace("LoadingScene::init");
    _stageTag = common::DataManager::getInstance()->getGamePlayStage();

    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    library->registerNodeLoader("itemNode", LoadingNodeLoader::loader());
    auto* reader = new engine::scenefile::CCBReader(library);
    reader->autorelease();
    engine::Node* picture = reader->readNodeGraphFromFile(kLoadingFile);
    if (picture == nullptr) {
        // The router works without its picture: the screen stays plain.
        engine::logError("LoadingScene::init: %s could not be read; the loading picture is left out", kLoadingFile);
        return true;
    }
    // Read now if no splash came before; kept from here on all the same.
    keepPicturesAhead();
    if (auto* node = dynamic_cast<LoadingNode*>(picture)) node->setAnimationManager(reader->getAnimationManager());
    picture->setPosition(engine::Vec2(engine::Director::getInstance()->getWinSize().width * 0.5f, kPictureY));
    addChild(picture);
    return true;
}

void LoadingScene::onEnter() {
    engine::Layer::onEnter();
    engine::logTrace("LoadingScene::onEnter");
}

void LoadingScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("LoadingScene::onEnterTransitionDidFinish");
    setDestinationMusic();
    prepareDestinationPictures();
    common::runAfter(this, kWaitSeconds, [this] { sceneChangeOnceReady(); });
    if (buildsPlayScene()) {
        _arrivalFrame = engine::Director::getInstance()->getTotalFrames();
        schedule(static_cast<engine::SEL_SCHEDULE>(&LoadingScene::dropWhatTheSceneBeforeLeft));
    }
}

void LoadingScene::dropWhatTheSceneBeforeLeft(float) {
    // The scene before is let go only after this scene's arrival, in the
    // same frame: its pictures are unused from the next one. Kept to the
    // set-up, they stood beside the stage's own as the loader decoded them,
    // the whole game's largest resident size. What the stage opens with
    // stays, since decoding it again would fall to its set-up. A stage's
    // worth of textures deleted at once took 5 to 80 ms: a few a frame.
    if (engine::Director::getInstance()->getTotalFrames() == _arrivalFrame) return;
    // The close-ups' pictures are marked kept before the sweep starts: those
    // the stage before held too (a forest's close-ups open in five stages)
    // stay instead of being deleted and decoded again.
    if (!_closeUpsPrepared) {
        _closeUpsPrepared = GamePlay::prepareCloseUpPicturesFor(_stageTag, kCloseUpReadingBudget);
        return;
    }
    if (!_sweeping) {
        _sweeping = true;
        _sparedPictures = common::keepPicturesForNow(_stagePictures);
    }
    if (!common::dropUnusedPicturesFor(kSweepBudget)) stopSweeping();
}

void LoadingScene::stopSweeping() {
    unschedule(static_cast<engine::SEL_SCHEDULE>(&LoadingScene::dropWhatTheSceneBeforeLeft));
    _sweeping = false;
    common::liftPictureMarks(_sparedPictures);
}

void LoadingScene::prepareDestinationPictures() {
    switch (_destinationTag) {
        case gamePlayTag:
        case prologueTag:
        case nextStageTag:
            // A stage is on the way: the wait decodes the text box and its
            // talkers, and the pictures of the scene built at its end, so
            // that building it finds them in the cache; then the profiles of
            // its mice, cut out of a sheet that takes the loader longest and
            // that no mouse found in a stage's first seconds needs; and from
            // the next frame on, a few scene files a frame, the pictures of
            // the rooms and close-ups its taps open.
            common::prepareTextBoxPictures(_stageTag);
            if (buildsPlayScene()) {
                _stagePictures = GamePlay::stagePicturesOf(_stageTag);
                common::StageTitle::prepareFrames(_stageTag);
                engine::scenefile::decodePicturesAhead(_stagePictures);
            } else if (_destinationTag == nextStageTag) {
                NextStage::NextStageScene::decodePicturesAhead();
            } else {
                Scenario::StoryScene::decodePicturesAhead({Prologue::PrologueScene::kStoryFile});
            }
            markPicturesAsked();
            common::prepareProfilePictures(_stageTag);
            return;
        case gameStartTag:
        case backTitleTag:
        case splashTag:
        case gameOverTag:
            common::letProfilePicturesGo();
            common::letCharacterListPicturesGo();
            // What the scene at the end of the wait reads as it is built (the
            // title once its fade in has ended).
            if (_destinationTag == gameOverTag) NextStage::GameOverScene::decodePicturesAhead();
            if (_destinationTag == gameStartTag || _destinationTag == backTitleTag) {
                GameStart::GameStartScene::decodePicturesAhead();
                // Then the how-to-play pages, which a tap on the title opens
                // from its first frame: the title asks again once built,
                // when they may not have arrived yet.
                PlayHelp::PlayHelpPopup::decodePicturesAhead();
            }
            break;
        case characterListTag: common::prepareCharacterListPictures(); break;
        case stageSelectTag: StageSelect::StageSelectScene::decodePicturesAhead(); break;
        case hintTag:
            Hint::HintScene::decodePicturesAhead();
            // Then its boxes', which a tap opens from the scene's first
            // frame: the scene asks again once built.
            Hint::sHintLayer::decodePicturesAhead();
            break;
        default: break;
    }
    markPicturesAsked();
}

void LoadingScene::markPicturesAsked() {
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    _picturesAsked = textures != nullptr ? textures->getRequestMark() : 0;
}

bool LoadingScene::picturesReady() const {
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    return textures == nullptr || textures->isAnsweredUpTo(_picturesAsked);
}

void LoadingScene::sceneChangeOnceReady() {
    if (picturesReady()) {
        sceneChange();
        return;
    }
    // A slow machine's loader is not done yet: building the destination
    // now would decode the rest on the main thread, in one frame. The
    // loading picture stays until they are here, the main thread uploading
    // them within its budget meanwhile.
    engine::logTrace("LoadingScene: waiting for the destination's pictures");
    schedule(static_cast<engine::SEL_SCHEDULE>(&LoadingScene::waitForPictures));
}

void LoadingScene::waitForPictures(float) {
    if (!picturesReady()) return;
    unschedule(static_cast<engine::SEL_SCHEDULE>(&LoadingScene::waitForPictures));
    sceneChange();
}

void LoadingScene::onExit() { engine::Layer::onExit(); }

void LoadingScene::setDestinationMusic() {
    const int playing = Sounds::getBgmId();
    switch (_destinationTag) {
        case gameStartTag:
        case backTitleTag:
        case splashTag:
        case stageSelectTag:
            if (playing != Sounds::kBgmGeneral) {
                engine::logTrace("変更します。TOP音楽に");
                Sounds::playBgmGeneral();
            }
            break;
        case gameOverTag:
            engine::log("GameOverTag");
            if (playing != kSecretEndTrack) {
                engine::logTrace("変更します。CLEAR音楽に");
                Sounds::playBgmTrueEnd();
            }
            break;
        case nextStageTag:
            if (playing != kStageClearTrack) {
                engine::logTrace("変更します。STAGE_CLEAR音楽に");
                Sounds::playBgmStageCrear();
            }
            break;
        case prologueTag: _stageTag = noStageTag; break;
        case gamePlayTag:
            // What plays goes on. The stage's tracks are decoded during the
            // wait (or, on a first play, the prologue that leads into the
            // stage), off the main thread, so that its set-up and its place
            // changes start theirs without decoding them in their frame.
            Sounds::decodeStageMusicAhead(_stageTag);
            break;
        default:
            // Hint and the character list keep what plays.
            break;
    }
}

engine::Scene* LoadingScene::buildDestination() {
    switch (_destinationTag) {
        case gamePlayTag:
        case prologueTag: engine::log("_stageTag[%d]", _stageTag); return __loadStage();
        case gameOverTag: return NextStage::GameOverScene::createScene();
        case hintTag: return buildHint();
        case splashTag: return Splash::SplashScene::createScene();
        case stageSelectTag: return buildStageSelect();
        case nextStageTag: return NextStage::NextStageScene::createScene();
        case characterListTag: return buildCharacterList();
        default: return buildTitle();
    }
}

bool LoadingScene::buildsPlayScene() const {
    return _destinationTag == gamePlayTag && common::DataManager::getInstance()->getGameStage() != 1;
}

engine::Scene* LoadingScene::__loadStage() {
    engine::logTrace("__loadStage");
    if (buildsPlayScene()) return buildPlay();
    return buildPrologue();
}

void LoadingScene::sceneChange() {
    engine::Scene* scene = buildDestination();
    if (scene == nullptr) {
        engine::logError(
            "LoadingScene::sceneChange: the scene of destination tag %d could not be built; going to the title",
            _destinationTag);
        scene = buildTitle();
    }
    common::fadeToScene(kFadeOutSeconds, scene);
    stopSweeping();
    // The destination now holds its pictures, so what only the scene left
    // behind used can go, and the memory freed with it goes back to the
    // system: after the set-up rather than on arrival, since given back
    // before it, the same memory would be asked for again page by page
    // while the destination is built. Giving the pages back takes as long
    // as a set-up: the loader thread does it, after what it has to decode.
    common::dropUnusedPictures();
    if (engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache()) {
        textures->runOnLoader(&engine::Device::releaseFreedMemory);
    }
}

}  // namespace Loading
