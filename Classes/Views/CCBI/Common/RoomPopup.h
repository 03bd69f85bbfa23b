#pragma once

// What sub-rooms and close-ups have in common: a scene file whose object
// taps and "callBackAnime" keyframes go to the owner's handlers, the stage in
// play, and notification observers that end with the pop-up.

#include <string>
#include <vector>

#include "Classes/Common/ItemAnimeHandlers.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "engine/core/__NotificationCenter.h"

namespace common {

template <class Root>
class RoomPopup : public subLayer, public ItemAnimeHandlers {
public:
    int getStageTag() const { return _stageTag; }
    // While off, taps on the room's objects are dropped without a word.
    void setItemsEnabled(bool enabled) { _itemsEnabled = enabled; }
    bool isItemsEnabled() const { return _itemsEnabled; }

    // Runs a timeline of the room's file; false (logged) when there is none.
    bool runTimeline(const std::string& name);
    // The observer is the pop-up or an object of it; every observer added
    // here is removed when the pop-up leaves the scene.
    void addObserver(engine::Ref* observer, engine::NotificationObserver::Selector selector, const std::string& name,
                     engine::Ref* object);

    void __itemEvents(engine::Ref* sender);
    void __callBackItems(engine::Ref* sender);
    // Tells the owner with the pop-up itself, not with the node that ran the
    // keyframe.
    void __callBackAnime(engine::Node* node);

    void onEnter() override;
    void onExit() override;

protected:
    explicit RoomPopup(const char* logName) : _logName(logName) {}

    // Adds the file's root (read by the subclass) under the pop-up.
    void adoptRoot(Root* root, float yFromTop);

    Root* _root = nullptr;  // a child of the pop-up once read
    int _stageTag = 1;

private:
    const char* _logName;
    bool _itemsEnabled = true;
    std::vector<engine::Ref*> _observers;  // not retained; removed on exit
};

}  // namespace common
