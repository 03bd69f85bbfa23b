/*
 * Sets up what a bar needs before its buttons work: the layer, a touch listener that logs and
 * declines, and the owner. Subclasses call initBar first and pass each tap through tappedButton,
 * which applies the taps switch.
 */
#include "Classes/Views/CCBI/Common/PlayBar.h"

#include <string>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"

namespace common {

bool PlayBar::initBar(engine::Ref* owner, int priority) {
    if (!engine::Layer::init()) return false;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // The handlers capture this pointer rather than the bar. The text is not copied, so the name
    // given to the constructor must outlive both.
    const char* name = _barName;
    listener->onTouchBegan = [name](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", name, "onTouchBegan", 45);
        // A one-by-one listener that declines the beginning of a touch is not sent its moves or
        // its end.
        return false;
    };
    listener->onTouchMoved = [name](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", name, "onTouchMoved", 49);
    };
    listener->onTouchEnded = [name](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", name, "onTouchEnded", 52);
    };
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    dispatcher->setPriority(listener, priority);
    _owner = owner;
    return true;
}

engine::Node* PlayBar::tappedButton(engine::Ref* sender) const {
    if (!_tapsEnabled) return nullptr;
    return dynamic_cast<engine::Node*>(sender);
}

bool PlayBar::onTouchBegan(engine::Touch*, engine::Event*) {
    engine::log("%s::onTouchBegan", _barName);
    return false;
}

}  // namespace common
