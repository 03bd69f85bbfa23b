/*
 * Makes a pop-up's back button in init and puts it on screen in show. init loads the button's
 * sheet before it asks for the two frames, then holds the finished menu in _backMenu, still
 * without a parent. show adds the menu once and leaves the rest to PopupBase. A tap goes to the
 * virtual hide, so a subclass that overrides it takes part in the closing.
 */
#include "Classes/Views/CCBI/Common/SubLayer.h"

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"

namespace common {

namespace {
constexpr float kBackButtonScale = 1.33f;
constexpr float kBackButtonY = 50;
}  // namespace

subLayer::~subLayer() = default;

bool subLayer::init(int priority) {
    if (!initFullScreen(priority)) return false;
    engine::logTrace("subLayer::init");
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSubLayerSheet);
    auto* normal = engine::Sprite::createWithSpriteFrameName("game_back_off.png");
    auto* selected = engine::Sprite::createWithSpriteFrameName("game_back_on.png");
    // Missing pictures do not fail init: it returns true with _backMenu null, which is why show
    // and __setArrowVisible test the pointer.
    if (normal == nullptr || selected == nullptr) {
        engine::logError("subLayer::init: the back button's pictures are missing; the pop-up has no back button");
        return true;
    }
    auto* button = engine::MenuItemSprite::create(normal, selected, [this](engine::Ref*) {
        // Keeps the pop-up alive until the lambda ends, in case hide drops the last other
        // reference.
        const engine::RefPtr keep(this);
        hide();
    });
    button->setScale(kBackButtonScale);
    _backMenu = engine::Menu::create(button);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _backMenu->setPosition(engine::Vec2(window.width / 2, kBackButtonY));
    return true;
}

void subLayer::show() {
    engine::logTrace("subLayer::show");
    // The parent test keeps a second show from adding the menu twice.
    if (_backMenu != nullptr && _backMenu->getParent() == nullptr) addChild(_backMenu.get());
    PopupBase::show();
}

void subLayer::hide() {
    engine::logTrace("subLayer::hide");
    PopupBase::hide();
}

void subLayer::__setArrowVisible(bool visible) {
    engine::logTrace("subLayer::__setArrowVisible");
    if (_backMenu != nullptr) _backMenu->setVisible(visible);
}

void subLayer::onEnter() {
    engine::logTrace("subLayer::onEnter");
    PopupBase::onEnter();
}

void subLayer::onEnterTransitionDidFinish() {
    engine::logTrace("subLayer::onEnterTransitionDidFinish");
    PopupBase::onEnterTransitionDidFinish();
}

void subLayer::onExit() {
    engine::logTrace("subLayer::onExit");
    PopupBase::onExit();
}

}  // namespace common
