#pragma once

// The two ways game code speaks to the scene graph at large: posting a named
// notification and running a scene file's timeline by name. Every post and
// every run in the game goes through here, so that a test can hear them all.

#include <functional>
#include <string>

namespace engine {
class Ref;
namespace scenefile {
class CCBAnimationManager;
}
}  // namespace engine

namespace common {

class GameEvents {
public:
    // Posts through the engine's notification centre; the object, when
    // given, is the sender that observers' filters see.
    static void postNotification(const std::string& name, engine::Ref* object = nullptr);

    // Runs the timeline of that name on a scene file's timeline player. A
    // null player or a name the player does not know is logged and
    // otherwise ignored. True when the player knew the name and was asked to
    // run it.
    static bool runTimeline(engine::scenefile::CCBAnimationManager* player, const std::string& name);

    // Test hooks: one observer each for the process, told before the post or
    // the run happens. An empty function (the default) clears it.
    using PostObserver = std::function<void(const std::string& name, engine::Ref* object)>;
    using TimelineObserver =
        std::function<void(const std::string& name, engine::scenefile::CCBAnimationManager* player, bool found)>;
    static void setPostObserver(PostObserver observer);
    static void setTimelineObserver(TimelineObserver observer);
};

}  // namespace common
