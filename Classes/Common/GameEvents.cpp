/*
 * Each call tells the one observer in its slot, when there is one, and then goes on to the
 * engine's notification centre or timeline player.
 */
#include "Classes/Common/GameEvents.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scenefile/CCBAnimationManager.h"

namespace common {

namespace {

// Built on first use, so a post made while other statics are still being initialised finds a ready
// slot.
GameEvents::PostObserver& postObserver() {
    static GameEvents::PostObserver observer;
    return observer;
}

GameEvents::TimelineObserver& timelineObserver() {
    static GameEvents::TimelineObserver observer;
    return observer;
}

}  // namespace

void GameEvents::postNotification(const std::string& name, engine::Ref* object) {
    if (postObserver()) postObserver()(name, object);
    engine::__NotificationCenter::getInstance()->postNotification(name, object);
}

bool GameEvents::runTimeline(engine::scenefile::CCBAnimationManager* player, const std::string& name) {
    // Looked up before the observer is told, so that it hears of failed runs too; a null player
    // counts as not found and is never dereferenced.
    const bool found = player != nullptr && player->getSequenceId(name) != -1;
    if (timelineObserver()) timelineObserver()(name, player, found);
    if (player == nullptr) {
        engine::log("GameEvents::runTimeline no timeline player for [%s]", name.c_str());
        return false;
    }
    if (!found) {
        engine::log("GameEvents::runTimeline no timeline named [%s]", name.c_str());
        return false;
    }
    player->runAnimationsForSequenceNamed(name);
    return true;
}

void GameEvents::setPostObserver(PostObserver observer) { postObserver() = std::move(observer); }

void GameEvents::setTimelineObserver(TimelineObserver observer) { timelineObserver() = std::move(observer); }

}  // namespace common
