#pragma once

// Which notifications a location, sub-room or close-up listens to, stage by
// stage. The stage scripts post names such as "S01BarnTapFuta"; each layer
// lists the names it answers, the stage they belong to and the operation
// that runs the timeline, and registers only the entries of the stage in
// play, so a name of another stage never reaches it.

#include <span>

#include "engine/core/__NotificationCenter.h"

namespace common {

struct StageObserver {
    // The stage whose script posts the name; kEveryStage for a name the
    // layer answers in whatever stage opens it.
    int stage;
    const char* name;
    engine::NotificationObserver::Selector selector;
};

inline constexpr int kEveryStage = 0;

// Calls add(entry) for every entry that belongs to the stage.
template <class Add>
void forEachObserverOfStage(std::span<const StageObserver> table, int stage, Add&& add) {
    for (const StageObserver& entry : table) {
        if (entry.stage == stage || entry.stage == kEveryStage) add(entry);
    }
}

}  // namespace common
