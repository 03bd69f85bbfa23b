#include "Classes/Views/Scene/Games/GameClearScene.h"

#include "Classes/Common/Sounds.h"
#include "Classes/Views/Scene/Games/CCBGameNextStage.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"

namespace NextStage {

namespace {
const ResultScene::Kind kGameClear{"GameClearScene", "CCB/Options/StageClear.ccbi", Sounds::playBgmTrueEnd, false,
                                   false};

constexpr const char* kGoodPicture = "Image/Result/endingGood.png";
constexpr const char* kSecretPicture = "Image/Result/endingSecret.png";
// How far below the charm's centre the picture's centre lies: it is larger,
// and takes the room of the "next" button, which this scene hides.
constexpr float kBelowCharm = 70.0f;
}  // namespace

GameClearScene::GameClearScene() : ResultScene(kGameClear) {}

// Either ending may have been told: both pictures are decoded.
int GameClearScene::decodePicturesAhead() {
    return decodeResultPicturesAhead(kGameClear.file, {kGoodPicture, kSecretPicture});
}

engine::Scene* GameClearScene::createScene(Ending ending) {
    GameClearScene* layer = create();
    if (layer != nullptr) layer->showEnding(ending);
    return sceneOrTitle(layer, "GameClearScene");
}

void GameClearScene::showEnding(Ending ending) {
    CCBGameNextStage* result = getResultNode();
    if (result == nullptr || result->miniCharaStageItem == nullptr) return;
    engine::Texture2D* picture = engine::Director::getInstance()->getTextureCache()->addImage(
        ending == Ending::Secret ? kSecretPicture : kGoodPicture);
    if (picture == nullptr) return;
    engine::Sprite* charm = result->miniCharaStageItem;
    charm->setTexture(picture);
    charm->setTextureRect(engine::Rect(engine::Vec2(0, 0), picture->getContentSize()));
    charm->setPosition(charm->getPosition() - engine::Vec2(0, kBelowCharm));
}

}  // namespace NextStage
