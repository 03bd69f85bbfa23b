#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
class Ref;
namespace scenefile {
class CCBAnimationManager;
}
}  // namespace engine

namespace testing_support {

// Hears, through the game's test hooks, every notification the game posts
// and every timeline it asks to run, while it lives. Frames are stamped by
// the clock the owner gives (the driver's frame count).
class GameEventRecorder {
public:
    struct Notification {
        std::string name;
        engine::Ref* object = nullptr;  // not retained
        long frame = 0;
    };
    struct Timeline {
        std::string name;
        engine::scenefile::CCBAnimationManager* player = nullptr;  // not retained; may be null
        engine::Node* root = nullptr;                              // the player's root node then; not retained
        std::uint32_t rootID = 0;                                  // that node's object ID
        bool found = false;                                        // whether the player knew the name
        long frame = 0;

        // Whether it ran on that very node. A node made after another was
        // freed can sit at the freed one's address (an optimised build
        // reuses it at once), so the address alone can name the wrong node.
        bool ranOn(const engine::Node* node) const;
    };

    explicit GameEventRecorder(std::function<long()> frameClock = {});
    ~GameEventRecorder();
    GameEventRecorder(const GameEventRecorder&) = delete;
    GameEventRecorder& operator=(const GameEventRecorder&) = delete;

    std::vector<Notification> notifications;
    std::vector<Timeline> timelines;

    bool posted(const std::string& name) const;
    // Whether a timeline of that name was run (the player knew it).
    bool ran(const std::string& name) const;
    // Names in order, for whole-sequence checks.
    std::vector<std::string> notificationNames() const;
    std::vector<std::string> timelineNames() const;
    void clear();

private:
    std::function<long()> _frameClock;
};

}  // namespace testing_support
