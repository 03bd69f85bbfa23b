/*
 * Builds the list of mice from a scene file and turns taps into a profile pop-up or a return to
 * the title. What a button shows and does hangs on two flags per mouse held by the data manager:
 * the collection flag decides whether it has its own pictures and answers taps, the open
 * collection flag whether its new mark is finished with. init applies both flags once; afterwards
 * menuCallback opens profiles, clears marks and sets the open collection flag.
 */
#include "Classes/Views/Scene/Options/CharacterListScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/CharacterList/CCBCharacterList.h"
#include "Classes/Views/CCBI/CharacterList/CharacterDetailLayer.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "proj.linux/services/Analytics.h"

namespace CharacterList {

namespace {

common::DataManager* data() { return common::DataManager::getInstance(); }

}  // namespace

engine::Scene* CharacterListScene::createScene() { return common::sceneHolding(create()); }

// Null when init fails: the half-built layer is deleted here, before autorelease, so it is freed
// once. On success the caller has to add or retain the layer to keep it.
CharacterListScene* CharacterListScene::create() {
    auto* layer = new CharacterListScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CharacterListScene::~CharacterListScene() {
    engine::logTrace("CharacterListScene::~CharacterListScene");
    // The profiles' and buttons' pictures are many and large; they go with
    // the scene.
    removeAllChildrenWithCleanup(true);
    // Has to follow the removal of the children, since pictures their sprites still hold count as
    // in use.
    common::dropUnusedPictures();
}

bool CharacterListScene::init() {
    if (!engine::Layer::init()) return false;
    engine::log("CharacterListScene::init!!");

    _list = common::readSceneFileRoot<CCBCharacterList>(
        common::kCharacterListFile,
        {{"mainLayer", CCBCharacterListLoader::loader()}, {"mainLayerBack", CCBCharacterListLoader::loader()}},
        "CharacterListScene::init");
    // Leaving before the buttons are set up matters, as both helpers below use _list without
    // checking it.
    if (_list == nullptr) return false;
    _list->setMenuSelector(this, &CharacterListScene::menuCallback);
    _list->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_list);

    // Mice are numbered from 1, and the same number serves as button tag, flag index and picture
    // number.
    for (int mouse = 1; mouse <= CCBCharacterList::kMouseCount; ++mouse) {
        __setCharacterButton(mouse);
        __setNewMark(mouse, true);
    }
    setKeypadEnabled(true);
    return true;
}

void CharacterListScene::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event*) {
    if (!common::isBackKey(keyCode)) return;
    engine::log("CharacterListScene: back key");
    // An open pop-up gets the key first; the scene leaves only when none took it.
    if (common::giveBackKeyToTopPopup(this)) return;
    Sounds::playSEButton();
    Loading::LoadingScene::enter(Loading::backTitleTag);
}

void CharacterListScene::onEnter() {
    engine::Layer::onEnter();
    engine::logTrace("CharacterListScene::onEnter");
}

void CharacterListScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("CharacterListScene::onEnterTransitionDidFinish");
    // The list reports itself under the stage select's name.
    Analytics::trackView("StageSelectScene");
}

void CharacterListScene::onExit() {
    engine::Layer::onExit();
    engine::logTrace("CharacterListScene::onExit");
}

// Leaves the button as the file made it unless the mouse is found. Mouse 3 gets no3_off.png at
// rest and no3_on.png while pressed; the resting picture also serves as the disabled one.
void CharacterListScene::__setCharacterButton(int mouse) {
    if (!data()->getCollectionFlag(mouse)) return;
    const std::string normal = engine::formatString("no%d_off.png", mouse);
    const std::string selected = engine::formatString("no%d_on.png", mouse);
    engine::log("StageSelectScene::normalImage   %s", normal.c_str());
    engine::log("StageSelectScene::selectedImage %s", selected.c_str());
    engine::log("StageSelectScene::disabledImage %s", normal.c_str());
    common::setButtonFrames(_list->chara(mouse), normal, selected, normal, "CharacterListScene::__setCharacterButton");
}

// Changes the mark only while the mouse is found and its profile not yet opened. Once the open
// collection flag is set this does nothing, not even hide a mark.
void CharacterListScene::__setNewMark(int mouse, bool visible) {
    if (data()->getOpenCollectionFlag(mouse) || !data()->getCollectionFlag(mouse)) return;
    if (engine::Sprite* mark = _list->newChara(mouse)) mark->setVisible(visible);
}

void CharacterListScene::menuCallback(engine::Ref* sender) {
    const int tag = common::senderTag(sender);
    engine::log("CharacterListScene::menuCallback characterListTag[%d]", tag);
    if (tag == kBackTag) {
        Sounds::playSEButton();
        Loading::LoadingScene::enter(Loading::backTitleTag);
        return;
    }
    // The range check keeps tags that are not mice away from the flag lookup. A mouse not yet
    // found ends here too, before the button sound.
    const bool isMouse = tag >= 1 && tag <= CCBCharacterList::kMouseCount;
    if (!isMouse || !data()->getCollectionFlag(tag)) return;
    Sounds::playSEButton();
    auto* profile = CharacterDetailLayer::create(tag);
    // A profile that could not be shown has not been seen: the mark stays.
    if (profile == nullptr) return;
    addChild(profile, kProfileTag, kProfileTag);
    profile->show();
    // The mark must be hidden before the flag is set: with the flag already true, __setNewMark
    // would return at once and leave the mark on screen.
    __setNewMark(tag, false);
    data()->setOpenCollectionFlag(tag, true);
}

}  // namespace CharacterList
