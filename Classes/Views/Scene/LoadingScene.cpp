#include "Classes/Views/Scene/LoadingScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Destinations.h"
#include "Classes/Views/Scene/LoadingNode.h"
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

engine::Scene* buildTitle() { return destinationFor(backTitleTag)->build(); }

// The loading picture's files, kept once asked for.
common::KeptPictures& keptPictures() {
    static common::KeptPictures kept;
    return kept;
}

// The tip's text, held for the whole game (one small texture).
common::HeldTexts& heldTip() {
    static common::HeldTexts held;
    return held;
}

}  // namespace

int LoadingScene::keepPicturesAhead() { return keptPictures().ask(engine::scenefile::picturesNamedIn({kLoadingFile})); }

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

bool LoadingScene::enter(int tag, const std::function<void()>& onTheWay) {
    if (common::sceneChangeAsked()) {
        engine::log("LoadingScene::enter: the scene changes already in this frame; the trip to %d is dropped", tag);
        return false;
    }
    if (onTheWay) onTheWay();
    return common::fadeToScene(kCallerFadeSeconds, createScene(tag));
}

bool LoadingScene::enterAtOnce(int tag) {
    if (common::sceneChangeAsked()) {
        engine::log("LoadingScene::enter: the scene changes already in this frame; the trip to %d is dropped", tag);
        return false;
    }
    engine::Scene* scene = createScene(tag);
    return scene != nullptr && engine::Director::getInstance()->replaceScene(scene);
}

bool LoadingScene::enterStage(int stage) {
    return enter(gamePlayTag, [stage] {
        auto* data = common::DataManager::getInstance();
        data->resetStageData(stage);
        data->setGamePlayStage(stage);
    });
}

LoadingScene* LoadingScene::create() {
    auto* layer = new LoadingScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LoadingScene::hasDestination(int tag) { return destinationFor(tag) != nullptr; }

LoadingScene::~LoadingScene() {
    engine::logTrace("LoadingScene::~LoadingScene");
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
    // worth of textures deleted at once took frames' time: a few a frame.
    if (engine::Director::getInstance()->getTotalFrames() == _arrivalFrame) return;
    // The close-ups' pictures are kept before the sweep starts: those the
    // stage before held too (a forest's close-ups open in five stages) stay
    // instead of being deleted and decoded again.
    if (!_closeUpsPrepared) {
        _closeUpsPrepared = GamePlay::prepareCloseUpPicturesFor(_stageTag, kCloseUpReadingBudget);
        return;
    }
    if (!common::dropUnusedPicturesFor(kSweepBudget)) stopSweeping();
}

void LoadingScene::stopSweeping() {
    unschedule(static_cast<engine::SEL_SCHEDULE>(&LoadingScene::dropWhatTheSceneBeforeLeft));
}

void LoadingScene::prepareDestinationPictures() {
    // What the scene built at the end of the wait shows, so that building
    // it finds them in the cache; then what no first frame needs; and for a
    // stage, from the next frame on, a few scene files a frame, the
    // pictures of the rooms and close-ups its taps open.
    const Destination& row = *destinationFor(_destinationTag);
    askOpening(row, _stageTag);
    markPicturesAsked();
    askAfterTheWait(row, _stageTag);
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
    if (_destinationTag == gamePlayTag || _destinationTag == prologueTag) engine::log("_stageTag[%d]", _stageTag);
    return destinationFor(_destinationTag)->build();
}

bool LoadingScene::buildsPlayScene() const {
    return _destinationTag == gamePlayTag && common::DataManager::getInstance()->getGameStage() != 1;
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
    // A scene that reads its file once shown lets its opening go itself.
    if (!destinationFor(_destinationTag)->readsOnceShown) letOpeningGo();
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
