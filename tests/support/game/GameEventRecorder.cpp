/*
 * Connects two observers to common::GameEvents for the recorder's lifetime and turns each call
 * into an entry in notifications or timelines. Entries are appended as events arrive, so the
 * queries read them in order. The destructor passes empty functions to the same setters, because
 * the observers hold a pointer to this recorder.
 */
#include "GameEventRecorder.h"

#include <algorithm>
#include <utility>

#include "Classes/Common/GameEvents.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"

namespace testing_support {

GameEventRecorder::GameEventRecorder(std::function<long()> frameClock) : _frameClock(std::move(frameClock)) {
    // Without a clock every entry gets frame 0.
    auto now = [this] { return _frameClock ? _frameClock() : 0L; };
    common::GameEvents::setPostObserver([this, now](const std::string& name, engine::Ref* object) {
        notifications.push_back({name, object, now()});
    });
    common::GameEvents::setTimelineObserver(
        [this, now](const std::string& name, engine::scenefile::CCBAnimationManager* player, bool found) {
            engine::Node* root = player != nullptr ? player->getRootNode() : nullptr;
            // The ID is copied now, because the node may be gone by the time a test asks.
            timelines.push_back({name, player, root, root != nullptr ? root->getObjectID() : 0u, found, now()});
        });
}

bool GameEventRecorder::Timeline::ranOn(const engine::Node* node) const {
    // The stored root is only compared, never dereferenced; the ID is read from the caller's live
    // node.
    return node != nullptr && root == node && rootID == node->getObjectID();
}

GameEventRecorder::~GameEventRecorder() {
    common::GameEvents::setPostObserver({});
    common::GameEvents::setTimelineObserver({});
}

bool GameEventRecorder::posted(const std::string& name) const {
    return std::any_of(notifications.begin(), notifications.end(),
                       [&](const Notification& n) { return n.name == name; });
}

bool GameEventRecorder::ran(const std::string& name) const {
    // Requests for names the player did not know are skipped here, though timelineNames() lists
    // them.
    return std::any_of(timelines.begin(), timelines.end(),
                       [&](const Timeline& t) { return t.found && t.name == name; });
}

std::vector<std::string> GameEventRecorder::notificationNames() const {
    std::vector<std::string> names;
    for (const Notification& n : notifications) names.push_back(n.name);
    return names;
}

std::vector<std::string> GameEventRecorder::timelineNames() const {
    std::vector<std::string> names;
    for (const Timeline& t : timelines) names.push_back(t.name);
    return names;
}

void GameEventRecorder::clear() {
    notifications.clear();
    timelines.clear();
}

}  // namespace testing_support
