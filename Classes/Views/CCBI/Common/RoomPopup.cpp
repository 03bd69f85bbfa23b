/*
 * Carries taps and keyframes from a room's scene file to the owner and ties notification observers
 * to the pop-up's time in the scene. A subclass reads the root and hands it to adoptRoot, after
 * which runTimeline works. Taps enter at __itemEvents, which applies the items switch before
 * __callBackItems reports them.
 */
#include "Classes/Views/CCBI/Common/RoomPopup.h"

#include <algorithm>

#include "Classes/Views/CCBI/Common/SubLayerRoots.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"

namespace common {

template <class Root>
bool RoomPopup<Root>::runTimeline(const std::string& name) {
    if (_root == nullptr) {
        engine::logError("%s::runTimeline: no scene file was read; \"%s\" is not run", _logName, name.c_str());
        return false;
    }
    return _root->runTimeline(name);
}

template <class Root>
void RoomPopup<Root>::addObserver(engine::Ref* observer, engine::NotificationObserver::Selector selector,
                                  const std::string& name, engine::Ref* object) {
    engine::log("%s::addObserver", _logName);
    engine::__NotificationCenter::getInstance()->addObserver(observer, selector, name, object);
    // An observer may register for several names but is listed once, because onExit removes all
    // its registrations in one call.
    if (std::find(_observers.begin(), _observers.end(), observer) == _observers.end()) {
        _observers.push_back(observer);
    }
}

template <class Root>
void RoomPopup<Root>::__itemEvents(engine::Ref* sender) {
    if (!_itemsEnabled) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    // A sender that is no node is logged as -1 and still reported.
    engine::log("%s::__itemEvents tag[%d]", _logName, node != nullptr ? node->getTag() : -1);
    __callBackItems(sender);
}

template <class Root>
void RoomPopup<Root>::__callBackItems(engine::Ref* sender) {
    reportItem(this, sender);
}

template <class Root>
void RoomPopup<Root>::__callBackAnime(engine::Node*) {
    reportAnime(this, this);
}

template <class Root>
void RoomPopup<Root>::onEnter() {
    subLayer::onEnter();
}

// Observers are not retained, so they must still be alive here. The pop-up itself is removed
// first, whether listed or not, and then skipped in the loop.
template <class Root>
void RoomPopup<Root>::onExit() {
    subLayer::onExit();
    auto* center = engine::__NotificationCenter::getInstance();
    center->removeAllObservers(this);
    for (engine::Ref* observer : _observers) {
        if (observer != this) center->removeAllObservers(observer);
    }
    _observers.clear();
}

// A null root is stored and nothing is added, which leaves runTimeline to log and return false.
template <class Root>
void RoomPopup<Root>::adoptRoot(Root* root, float yFromTop) {
    _root = root;
    if (_root == nullptr) return;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _root->setPosition(engine::Vec2(0, window.height - yFromTop));
    addChild(_root);
}

// The members are defined in this source file, so they exist for these two root types alone; a
// room with another root class needs its own line here.
template class RoomPopup<CCBSubLayer>;
template class RoomPopup<CCBPopupDetails>;

}  // namespace common
