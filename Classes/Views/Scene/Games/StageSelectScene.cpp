#include "Classes/Views/Scene/Games/StageSelectScene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/CCBI/GameStart/CCBGameSelect.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "proj.linux/services/Analytics.h"

namespace StageSelect {

namespace {

std::string frameName(int stage, const char* state) {
    char name[32];
    std::snprintf(name, sizeof name, "stage%d_%s.png", stage, state);
    return name;
}

// The opened pictures of a button: off when resting or disabled, on while
// pressed. A picture missing from the sheets keeps the button's own.
void showOpened(engine::MenuItemSprite* button, int stage) {
    if (button == nullptr) {
        engine::log("StageSelectScene::setStageButton: the scene file has no button for stage %d", stage);
        return;
    }
    const std::string off = frameName(stage, "off");
    const std::string on = frameName(stage, "on");
    engine::log("StageSelectScene::normalImage   %s", off.c_str());
    engine::log("StageSelectScene::selectedImage %s", on.c_str());
    engine::log("StageSelectScene::disabledImage %s", off.c_str());
    engine::Sprite* normal = common::spriteWithFrame(off, "StageSelectScene::setStageButton");
    engine::Sprite* selected = common::spriteWithFrame(on, "StageSelectScene::setStageButton");
    engine::Sprite* disabled = common::spriteWithFrame(off, "StageSelectScene::setStageButton");
    if (normal == nullptr || selected == nullptr || disabled == nullptr) return;
    button->setNormalImage(normal);
    button->setSelectedImage(selected);
    button->setDisabledImage(disabled);
}

}  // namespace

engine::Scene* StageSelectScene::createScene() { return common::sceneHolding(create()); }

bool StageSelectScene::init() {
    if (!engine::Layer::init()) return false;
    engine::log("StageSelectScene::init!!");
    _select = common::readSceneFileRoot<CCBGameSelect>(
        kSceneFile, {{"mainLayer", CCBGameSelectLoader::loader()}, {"mainLayerBack", CCBGameSelectLoader::loader()}},
        "StageSelectScene::init");
    // Nothing sweeps before the buttons take their frames from the same
    // sheet: its trip lets the opening go once the scene is built.
    if (_select == nullptr) return false;
    _select->setMenuSelector(this, &StageSelectScene::menuCallback);
    addChild(_select);
    _select->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) setStageButton(stage);
    setKeypadEnabled(true);
    return true;
}

void StageSelectScene::setStageButton(int stage) {
    if (!common::DataManager::getInstance()->getOpenStageFlag(stage)) return;
    // Stage 1 open means the prologue has been seen: it can be replayed.
    if (stage == 1) showOpened(_select->stageButton(item00Tag), 0);
    showOpened(_select->stageButton(stage), stage);
}

void StageSelectScene::menuCallback(engine::Ref* sender) {
    const int tag = common::senderTag(sender);
    engine::log("StageSelectScene::menuCallback[%d]", tag);
    choose(tag);
}

void StageSelectScene::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    if (!common::isBackKey(keyCode)) return;
    engine::log("StageSelectScene: back key");
    if (common::giveBackKeyToTopPopup(this)) return;
    choose(homeTag);
}

void StageSelectScene::choose(int tag) {
    Sounds::playSEButton();
    auto* data = common::DataManager::getInstance();
    if (tag == item00Tag) {
        engine::log("StageSelectScene::item00Tag");
        if (data->getOpenStageFlag(1)) Loading::LoadingScene::enter(Loading::prologueTag);
    } else if (tag == homeTag) {
        engine::log("StageSelectScene::homeTag");
        Loading::LoadingScene::enter(Loading::backTitleTag);
    } else if (tag >= 1 && tag <= common::DataManager::kStageCount && data->getOpenStageFlag(tag)) {
        // The stage's reset goes with the trip: a stage tapped in the frame
        // another button left in resets nothing.
        Loading::LoadingScene::enterStage(tag);
    }
    // A closed stage (or a tag the screen does not know) leaves the player
    // here.
}

void StageSelectScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("StageSelectScene::onEnter!!");
}

void StageSelectScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("StageSelectScene::onEnterTransitionDidFinish");
    Analytics::trackView("StageSelectScene");
}

void StageSelectScene::onExit() {
    engine::Layer::onExit();
    engine::log("StageSelectScene::onExit!!");
}

}  // namespace StageSelect
