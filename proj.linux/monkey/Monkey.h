#pragma once

// The random-tap tester: a seeded monkey that plays the program in game time
// with taps, drags, back-key presses and tilts at random moments, most of
// them on what the running scene shows as tappable, the rest anywhere. When
// its time is up it heads for the title the way a player would (the
// header's home and the box's "yes", a menu's home or back button, taps to
// read a story or a talk on) and the title must be running within
// kWayOutSeconds of game time: every state has a way out. A story, a talk
// and a scene change are followed to their ends (they are the way on, and
// the game gives no way out of them), so the time counts from the last of
// them, within kLongestWaySeconds in all.
//
// Its input goes through the GL view's input-script player, the path an
// input script takes, and every action is written to a script file as it is
// decided (flushed at once, so that a crash leaves it whole): the program
// run with --input on that file and the same start options replays the run
// frame for frame. The file begins with the command that does it. A script
// given with --input is played first and copied ahead of the monkey's lines
// (a way to start the monkey somewhere deep, such as an ending); the
// monkey's time counts from its end.
//
// A watchdog thread ends the process with status kHangStatus when one frame
// takes longer than kHangSeconds of the main thread's processor time (a
// loop) or kWaitSeconds of wall time (a wait): on a busy machine a sanitized
// build takes several times a frame's processor time in wall time, and the
// frame that builds a stage takes a few seconds of processor time there.

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MonkeyWatchdog.h"

struct ProgramOptions;

namespace engine {
class Director;
class GLView;
}  // namespace engine

namespace monkey {

class Monkey {
public:
    static constexpr double kWayOutSeconds = 10.0;
    static constexpr double kLongestWaySeconds = 60.0;
    static constexpr double kHangSeconds = 5.0;
    static constexpr double kWaitSeconds = 60.0;
    // Exit statuses: no title at the end (or the game ended early), a hang.
    static constexpr int kNoWayOutStatus = 3;
    static constexpr int kHangStatus = 4;

    Monkey();
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Takes the options' --monkey values and the script played first, writes
    // the head of the script file (the replay command, the first script's
    // text). False with a message when the file cannot be written or an
    // option is missing that a replay needs.
    bool prepare(const ProgramOptions& options, int argc, const char* const* argv, const std::string& firstScript,
                 std::string* error);
    // From the first frame to the end of the run; the view then plays the
    // monkey's input.
    void attach(engine::Director* director, engine::GLView* view);
    void detach(engine::Director* director);

    // After the run, with the verdict printed: 0 when the title was reached
    // in time, else kNoWayOutStatus.
    int finish();

    // The program's command line without the monkey and with its script as
    // the input: what replays the run.
    static std::string replayCommand(int argc, const char* const* argv, const std::string& script, int gameSeed);

private:
    enum class Phase { Playing, Leaving, Reached, Stuck };

    void update(float delta);
    void play(double now);
    void leave(double now);
    // Adds script lines (one action, each line's time first) to the view's
    // input and to the file.
    void add(const std::string& lines);
    void tapAt(double time, float x, float y, double hold);
    double uniform(double low, double high);
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    std::string where(double now) const;
    void fail(const std::string& why);

    unsigned _seed = 0;
    double _seconds = 0.0;
    std::string _scriptPath;
    std::string _replay;
    std::FILE* _script = nullptr;
    std::mt19937_64 _random;

    engine::Director* _director = nullptr;
    engine::GLView* _view = nullptr;
    bool _attached = false;
    Phase _phase = Phase::Playing;
    double _nextDecision = 0.0;
    double _playStart = -1.0;
    double _leaveStart = 0.0;
    double _lastTold = 0.0;  // when the game last told something
    double _reachedAt = 0.0;
    int _leaveSteps = 0;
    bool _tilted = false;
    long _frames = 0;
    int _actions = 0;
    std::string _verdict;
    std::unique_ptr<Watchdog> _watchdog;
};

}  // namespace monkey
