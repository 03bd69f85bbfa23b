#include "Classes/Views/Scene/Games/ResultScene.h"

#include <string>
#include <utility>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/StoreLinks.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Games/CCBGameNextStage.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "proj.linux/services/LinkBridge.h"

namespace NextStage {

namespace {

void hide(engine::Node* node) {
    if (node != nullptr) node->setVisible(false);
}

// What the last call decoded ahead and keeps; one result scene is on its
// way at a time.
common::KeptPictures& keptPictures() {
    static common::KeptPictures kept;
    return kept;
}

}  // namespace

bool ResultScene::init() {
    if (!engine::Layer::init()) return false;
    engine::log("%s::init!!", _kind.name);

    const std::string caller = std::string(_kind.name) + "::init";
    _result = common::readSceneFileRoot<CCBGameNextStage>(
        _kind.file,
        {{"mainLayer", CCBGameNextStageLoader::loader()}, {"mainLayerBack", CCBGameNextStageLoader::loader()}},
        caller.c_str());
    // Its sprites hold what it shows now; the rest need not outlive a sweep.
    letPicturesGo();
    if (_result == nullptr) return false;
    _result->setAnimeEndCallBack(common::NodeHandler(this, &ResultScene::animationEnded));
    _result->setMenuSelector(this, &ResultScene::menuCallback);
    _result->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_result);

    hide(_result->ads);
    hide(_result->plorinIconsMenu);
    hide(_result->plorinIcons);
    if (!_kind.showsNext) hide(_result->nextStage);
    if (_kind.namesStage) nameTheStageCleared();
    setKeypadEnabled(true);
    return true;
}

void ResultScene::nameTheStageCleared() {
    if (_result->clearedStage == nullptr) return;
    const int stage = common::DataManager::getInstance()->getGamePlayStage();
    // A stage out of range (a damaged save) leaves the banner alone rather
    // than name another.
    if (stage < 1 || stage > common::DataManager::kStageCount) {
        engine::log("%s: stage %d has no scroll; none is shown", _kind.name, stage);
        return;
    }
    common::setImageFrame(_result->clearedStage, engine::formatString("clearStage%d.png", stage), _kind.name);
}

void ResultScene::onEnter() {
    engine::Layer::onEnter();
    _kind.music();
}

void ResultScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::log("%s::onEnterTransitionDidFinish", _kind.name);
    _arrivalFrame = engine::Director::getInstance()->getTotalFrames();
    schedule(static_cast<engine::SEL_SCHEDULE>(&ResultScene::letTheScenesBeforeGo));
}

void ResultScene::letTheScenesBeforeGo(float) {
    // The scene faded from is let go in the frame the fade ends: its
    // pictures are unused from the next one. Deleting a stage's worth at
    // once would overrun the frame, so a few go in each frame. The stage's
    // sub-rooms and close-ups were kept for its taps; the way back into a
    // stage, whichever, has the loading scene decode its own.
    //
    // Nothing here gives freed memory back to the system: handing the
    // pages back costs more than a frame has (finding them is cheap), and
    // done on another thread it holds the main heap's lock, so the main
    // thread's frame waits as long. A large picture's storage goes back as
    // it is freed; the small pictures' stores, kept in the texture
    // loader's own heap, and the scene's other small blocks stay resident
    // until the next loading trip's set-up gives them back, between scenes
    // where no frame is timed.
    if (engine::Director::getInstance()->getTotalFrames() == _arrivalFrame) return;
    GamePlay::letCloseUpPicturesGo();
    if (!common::dropUnusedPicturesFor(Loading::kSweepBudget)) {
        unschedule(static_cast<engine::SEL_SCHEDULE>(&ResultScene::letTheScenesBeforeGo));
    }
}

void ResultScene::onExit() {
    engine::Layer::onExit();
    engine::log("%s::onExit", _kind.name);
}

void ResultScene::menuCallback(engine::Ref* sender) {
    // A second finger in the frame a button leaves the scene does nothing,
    // not even its sound: the scene change refuses it anyway.
    if (common::sceneChangeAsked()) return;
    const int tag = common::senderTag(sender);
    engine::log("%s::menuCallback[%d]", _kind.name, tag);
    choose(tag);
}

void ResultScene::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    if (!common::isBackKey(keyCode) || common::sceneChangeAsked()) return;
    engine::log("%s: back key", _kind.name);
    choose(GameStartTag);
}

void ResultScene::choose(int tag) {
    Sounds::playSEButton();
    switch (tag) {
        case GameStartTag: leaveFor(Loading::backTitleTag); break;
        case stageSelectTag: leaveFor(Loading::stageSelectTag); break;
        case nextTag: {
            // The stage in play: on the stage clear the next one once the
            // animation has ended, the one just cleared before; on the game
            // over the stage that was lost.
            _leaving =
                Loading::LoadingScene::enterStage(common::DataManager::getInstance()->getGamePlayStage()) || _leaving;
            break;
        }
        case plorinGameTag: static_AppSeries_show(common::makerStorePage().c_str()); break;
        default: break;
    }
}

void ResultScene::leaveFor(int destinationTag) { _leaving = Loading::LoadingScene::enter(destinationTag) || _leaving; }

void ResultScene::animationEnded(engine::Node* node) {
    if (_leaving) {
        engine::log("%s: the result animation ended while the scene is being left; nothing more is done", _kind.name);
        return;
    }
    __callEndAnime(node);
}

int ResultScene::decodeResultPicturesAhead(const char* file, const std::vector<std::string>& shownToo) {
    std::vector<std::string> pictures = engine::scenefile::picturesNamedIn({file});
    pictures.insert(pictures.end(), shownToo.begin(), shownToo.end());
    return keptPictures().ask(pictures);
}

void ResultScene::letPicturesGo() { keptPictures().letGo(); }

engine::Scene* ResultScene::sceneOrTitle(ResultScene* layer, const char* name) {
    if (layer != nullptr) return common::sceneHolding(layer);
    engine::logError("%s::createScene: the scene could not be built; going back to the title", name);
    return Loading::LoadingScene::createScene(Loading::backTitleTag);
}

}  // namespace NextStage
