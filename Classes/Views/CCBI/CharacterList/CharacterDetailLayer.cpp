/*
 * Builds a pop-up around one profile scene file and picks the mouse by the timeline it runs.
 * create() gives out a layer only when init() has read the file, and the profile's buttons and the
 * back key both end in __callClose.
 */
#include "Classes/Views/CCBI/CharacterList/CharacterDetailLayer.h"

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/CharacterList/CCBCharacterList.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"

namespace CharacterList {

namespace {

constexpr int kPriority = -130;
constexpr const char* kProfileFile = "CCB/Options/CharacterListDetail.ccbi";

}  // namespace

CharacterDetailLayer* CharacterDetailLayer::create(int mouse) {
    auto* layer = new CharacterDetailLayer();
    if (!layer->init(mouse)) {
        // Not autoreleased yet at this point, so the failed layer has to be deleted directly.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CharacterDetailLayer::init(int mouse) {
    if (!initFullScreen(kPriority)) return false;
    _mouse = mouse;
    _profile = common::readSceneFileRoot<CCBCharacterDetail>(
        kProfileFile, {{"mainLayer", CCBCharacterDetailLoader::loader()}}, "CharacterDetailLayer::init");
    if (_profile == nullptr) return false;
    _profile->setMenuSelector(this, &CharacterDetailLayer::__callClose);
    // The number is padded to two digits: mouse 7 runs "Nezumi07Timeline".
    _profile->runTimeline(engine::formatString("Nezumi%02dTimeline", mouse));
    // Puts the root's origin at the window's top left corner, as y grows upward.
    _profile->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_profile);
    return true;
}

void CharacterDetailLayer::__callClose(engine::Ref*) {
    // Keeps the layer alive to the end of the method, even if hide() drops the last other
    // reference.
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    hide();
}

bool CharacterDetailLayer::closeByBackKey() {
    __callClose(nullptr);
    return true;
}

void CharacterDetailLayer::onEnter() { PopupBase::onEnter(); }

void CharacterDetailLayer::onExit() { PopupBase::onExit(); }

}  // namespace CharacterList
