#pragma once

// A location's sub-room or close-up: a room base (common::subLayerBase or
// common::detailPopupBase) that, once its entrance is over, listens to the
// notifications of its table for the stage in play. The base removes them
// when the room leaves the scene.

#include <span>

#include "Classes/Common/StageObservers.h"
#include "engine/core/Log.h"

namespace common {

template <class Room>
class LocationRoom : public Room {
public:
    void onEnterTransitionDidFinish() override {
        Room::onEnterTransitionDidFinish();
        __addObserver(this->getStageTag());
    }

    void __addObserver(int stage) {
        engine::log("%s::__addObserver", _className);
        forEachObserverOfStage(_observers, stage, [this](const StageObserver& entry) {
            this->addObserver(this, entry.selector, entry.name, nullptr);
        });
    }

protected:
    LocationRoom(const char* className, std::span<const StageObserver> observers)
        : _className(className), _observers(observers) {}

private:
    const char* _className;
    std::span<const StageObserver> _observers;
};

}  // namespace common
