#include "Classes/Views/Scene/Games/NextStageScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Log.h"
#include "proj.linux/services/RatingPrompt.h"

namespace NextStage {

namespace {
const ResultScene::Kind kStageClear{"NextStageScene", "CCB/Options/StageClear.ccbi", Sounds::playBgmStageCrear,
                                    true};
}  // namespace

NextStageScene::NextStageScene() : ResultScene(kStageClear) {}

engine::Scene* NextStageScene::createScene() {
    NextStageScene* layer = create();
    if (layer == nullptr) recordStageClear();
    return sceneOrTitle(layer, "NextStageScene");
}

void NextStageScene::__callEndAnime(engine::Node*) {
    // A file whose animation calls back twice must not skip a stage.
    if (_clearRecorded) return;
    _clearRecorded = true;
    recordStageClear();
}

void NextStageScene::recordStageClear() {
    auto* data = common::DataManager::getInstance();
    const int stage = data->getGamePlayStage();
    engine::log("NextStageScene::__callEndAnime _stageTag[%d]", stage);
    switch (stage) {
        case 3:
            if (!data->getTweetStage03Flag()) data->setTweetStage03Flag(true);
            break;
        case 4:
            static_RatingPrompt_appLaunched();
            break;
        case 6:
            if (!data->getTweetStage06Flag()) data->setTweetStage06Flag(true);
            break;
        default:
            break;
    }

    const int next = stage + 1;
    if (next < 1 || next > common::DataManager::kStageCount) {
        engine::log("NextStageScene::__callEndAnime: stage %d has no next stage; nothing is opened", stage);
        return;
    }
    data->setOpenStageFlag(next, true);
    if (data->getGameStage() < next) {
        data->setGameStage(next);
        data->setSelectSceneOpenFlag(true);
    }
    data->setGamePlayStage(next);
}

}  // namespace NextStage
