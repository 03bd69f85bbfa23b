/*
 * Records a cleared stage and moves the stored stage on by one, around the shared result scene.
 * The end of the animation leads through __callEndAnime to moveOnToTheNextStage, which calls
 * recordStageClear before it advances. Both read the stored stage, so the order matters: advancing
 * first from 3 would record stage 4 and open 5.
 */
#include "Classes/Views/Scene/Games/NextStageScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Log.h"
#include "proj.linux/services/RatingPrompt.h"

namespace NextStage {

namespace {
const ResultScene::Kind kStageClear{"NextStageScene", NextStageScene::kSceneFile, Sounds::playBgmStageCrear, true,
                                    true};
}  // namespace

NextStageScene::NextStageScene() : ResultScene(kStageClear) {}

int NextStageScene::decodePicturesAhead() { return decodeResultPicturesAhead(kStageClear.file); }

engine::Scene* NextStageScene::createScene() {
    NextStageScene* layer = create();
    // Without a layer no animation will call back, so the move is made here and the clear still
    // counts.
    if (layer == nullptr) moveOnToTheNextStage();
    return sceneOrTitle(layer, "NextStageScene");
}

void NextStageScene::__callEndAnime(engine::Node*) {
    // A file whose animation calls back twice must not skip a stage.
    if (_clearRecorded) return;
    _clearRecorded = true;
    moveOnToTheNextStage();
}

void NextStageScene::recordStageClear() {
    auto* data = common::DataManager::getInstance();
    const int stage = data->getGamePlayStage();
    switch (stage) {
        case 3:
            if (!data->getTweetStage03Flag()) data->setTweetStage03Flag(true);
            break;
        case 6:
            if (!data->getTweetStage06Flag()) data->setTweetStage06Flag(true);
            break;
        default: break;
    }

    const int next = stage + 1;
    // The last stage stops here, after the switch above has already set its flags.
    if (next < 1 || next > common::DataManager::kStageCount) {
        engine::log("NextStageScene::recordStageClear: stage %d has no next stage; nothing is opened", stage);
        return;
    }
    data->reachStage(next);
}

void NextStageScene::moveOnToTheNextStage() {
    auto* data = common::DataManager::getInstance();
    const int stage = data->getGamePlayStage();
    engine::log("NextStageScene::__callEndAnime _stageTag[%d]", stage);
    // Already written when the scene follows a stage's end; this scene may
    // be reached otherwise, and writing it again changes nothing.
    recordStageClear();
    // Tests the stage just cleared, read before the stored one advances.
    if (stage == 4) static_RatingPrompt_appLaunched();
    const int next = stage + 1;
    // After the last stage the stored number stays as it is, so it never points past the end.
    if (next >= 1 && next <= common::DataManager::kStageCount) data->setGamePlayStage(next);
}

}  // namespace NextStage
