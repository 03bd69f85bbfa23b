#pragma once

// A location's sub-room or close-up: a room base (common::subLayerBase or
// common::detailPopupBase) that, once its entrance is over, listens to the
// notifications of its table for the stage in play. The base removes them
// when the room leaves the scene.

#include <span>

#include "Classes/Common/StageObservers.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"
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

    const char* className() const { return _className; }

private:
    const char* _className;
    std::span<const StageObserver> _observers;
};

}  // namespace common

namespace common {

// A location's sub-room: one scene file per stage, named by a format that
// takes the stage number, opened with the sub-rooms' touch priority.
class LocationSubRoom : public LocationRoom<subLayerBase> {
public:
    static constexpr int kPriority = -130;

    bool initAsSubLayerBase() override;

protected:
    LocationSubRoom(const char* className, const char* fileFormat, std::span<const StageObserver> observers)
        : LocationRoom(className, observers), _fileFormat(fileFormat) {}

private:
    const char* _fileFormat;
};

// A location's close-up that always shows the same scene file, whatever
// the stage, with the base's own handlers for its objects and keyframes.
class LocationCloseUp : public LocationRoom<detailPopupBase> {
public:
    bool initAsDetail() override;

protected:
    LocationCloseUp(const char* className, const char* file, std::span<const StageObserver> observers)
        : LocationRoom(className, observers), _file(file) {}

private:
    const char* _file;
};

}  // namespace common
