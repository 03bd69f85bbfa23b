/*
 * Gives the shared result scene the game-over file, music and flags, and asks for pictures from
 * that same file, so decoding and building agree.
 */
#include "Classes/Views/Scene/Games/GameOverScene.h"

#include "Classes/Common/Sounds.h"

namespace NextStage {

namespace {
const ResultScene::Kind kGameOver{"GameOverScene", GameOverScene::kSceneFile, Sounds::playBgmBadEnd, true, false};
}  // namespace

GameOverScene::GameOverScene() : ResultScene(kGameOver) {}

int GameOverScene::decodePicturesAhead() { return decodeResultPicturesAhead(kGameOver.file); }

engine::Scene* GameOverScene::createScene() { return sceneOrTitle(create(), "GameOverScene"); }

}  // namespace NextStage
