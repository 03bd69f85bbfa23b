#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/platform/linux/GLSurface.h"

namespace engine::platform {

// A small text file of timed input for unattended runs: taps, drags,
// fingers, keys, typed text and accelerometer samples. One action a line:
//
//   <seconds> <action> <arguments>     # comment
//
// Times count from the first frame, in seconds of the director's clock (game
// time when the frame tick runs a fixed step), and never decrease. Positions
// are frame pixels with the origin at the top left, as the window reports
// them.
//
//   tap X Y [HOLD]            a finger down and up HOLD seconds later (0.1)
//   drag X1 Y1 X2 Y2 SECONDS  a finger down, moved along the line every
//                             1/60 s, and up at the end
//   down|move|up|cancel F X Y finger F (0-9), for multi-touch gestures
//   key NAME                  a key pressed and released
//   press NAME | release NAME a key held and let go
//   text "UTF-8"              typed text (\" \\ \n escapes)
//   tilt X Y Z                an accelerometer sample in g, held until the next
//   close                     the window's close button pressed (a request the
//                             application may answer with a question)
//   signal NAME               the program sends itself TERM, INT, HUP or KILL
//                             as the frame starts, to test how it ends
//
// The parser is strict: anything else is an error that names its line.
class InputScript {
public:
    // What the script turns into, in time order.
    struct Action {
        double time = 0.0;
        SurfaceEvent event{SurfaceEvent::Type::QUIT};
        int line = 0;
    };

    // Bounds on what a script may ask for.
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxLineLength = 1024;
    static constexpr std::size_t kMaxActions = 100000;
    static constexpr std::size_t kMaxTextBytes = 256;
    static constexpr double kMaxTime = 86400.0;
    static constexpr double kMaxCoordinate = 100000.0;
    static constexpr double kMaxGesture = 60.0;
    static constexpr double kMaxTilt = 16.0;
    static constexpr int kFingers = 10;

    // False with "line N: what is wrong" (or a message about the whole
    // input) in *error; *out is then left empty.
    static bool parse(const char* data, std::size_t size, InputScript* out, std::string* error);
    // As parse, for a regular file: a FIFO or a device is refused without
    // waiting on it.
    static bool load(const std::string& path, InputScript* out, std::string* error);

    const std::vector<Action>& actions() const { return _actions; }

    // Adds the actions of another script to those from index `from` on,
    // keeping time order among them (for equal times, this script's first);
    // the actions before `from` stay where they are.
    void merge(const InputScript& more, std::size_t from = 0);

    // The key a script name stands for; KEY_NONE when there is none.
    static EventKeyboard::KeyCode keyForName(const std::string& name);

private:
    std::vector<Action> _actions;
};

// Plays a script in time with the frames: each poll hands out the events
// that have fallen due since the first poll.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script);

    // Appends the events due at `now` (seconds on any steady scale).
    void poll(double now, std::vector<SurfaceEvent>& out);
    bool isFinished() const { return _next >= _script.actions().size(); }

    // More actions for the same timeline, as if they had been in the script
    // from the start; one whose time has passed comes with the next poll.
    // Something that decides input as it goes (a tester tapping at random)
    // adds its actions this way, so that the script it writes down replays
    // them at the same frames.
    void append(const InputScript& more);
    // Seconds from the first poll to the last one; 0 before the first.
    double elapsed() const { return _started ? _elapsed : 0.0; }
    // When the next action falls due, on the scale poll is given: minus
    // infinity before the first poll (which starts the timeline), infinity
    // once none is left.
    double nextActionTime() const;

private:
    InputScript _script;
    std::size_t _next = 0;
    bool _started = false;
    double _start = 0.0;
    double _elapsed = 0.0;
};

}  // namespace engine::platform
