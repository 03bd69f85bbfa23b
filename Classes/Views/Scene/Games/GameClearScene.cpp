#include "Classes/Views/Scene/Games/GameClearScene.h"

#include "Classes/Common/Sounds.h"

namespace NextStage {

namespace {
const ResultScene::Kind kGameClear{"GameClearScene", "CCB/Options/StageClear.ccbi", Sounds::playBgmTrueEnd, false};
}  // namespace

GameClearScene::GameClearScene() : ResultScene(kGameClear) {}

int GameClearScene::decodePicturesAhead() { return decodeResultPicturesAhead(kGameClear.file); }

engine::Scene* GameClearScene::createScene() { return sceneOrTitle(create(), "GameClearScene"); }

}  // namespace NextStage
