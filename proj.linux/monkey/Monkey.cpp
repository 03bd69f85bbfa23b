#include "Monkey.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "MonkeyTargets.h"
#include "Options.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/RegularFile.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace monkey {

namespace {

constexpr double kFrame = 1.0 / 60.0;
// How often the way to the title is tried: time for a tap to take effect.
constexpr double kLeaveStepSeconds = 0.3;
// The talk box and the back button of a close-up, where a stage puts them on
// the game's canvas.
const engine::Vec2 kTextBox(320.0f, 1000.0f);
const engine::Vec2 kBackButton(320.0f, 1086.0f);

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string shellQuoted(const std::string& text) {
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+") ==
            std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

Monkey::Monkey() = default;

Monkey::~Monkey() {
    if (_script != nullptr) std::fclose(_script);
}

std::string Monkey::replayCommand(int argc, const char* const* argv, const std::string& script, int gameSeed) {
    std::string command = argc > 0 ? shellQuoted(argv[0]) : "escape";
    // The frame size changes where things are on the frame, and so the taps.
    if (const char* size = std::getenv("ENGINE_FRAME_SIZE"))
        command = "ENGINE_FRAME_SIZE=" + shellQuoted(size) + " " + command;
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--monkey") {
            i += 3;
            continue;
        }
        if (arg == "--input") {
            i += 1;
            continue;
        }
        if (arg == "--seed") seedGiven = true;
        command += " " + shellQuoted(arg);
    }
    if (!seedGiven) command += " --seed " + std::to_string(gameSeed);
    return command + " --input " + shellQuoted(script);
}

bool Monkey::prepare(const ProgramOptions& options, int argc, const char* const* argv, const std::string& firstScript,
                     std::string* error) {
    if (!options.fixedStep) {
        *error = "the monkey plays in game time: add --fixed-step, so that its script replays the run";
        return false;
    }
    if (!engine::platform::isWritableAsRegularFile(options.monkeyScript, error)) return false;
    _seed = static_cast<unsigned>(options.monkeySeed);
    _seconds = options.monkeySeconds;
    _scriptPath = options.monkeyScript;
    _random.seed(_seed);
    const int gameSeed = options.seed >= 0 ? options.seed : options.monkeySeed;
    _replay = replayCommand(argc, argv, _scriptPath, gameSeed);
    _script = std::fopen(_scriptPath.c_str(), "w");
    if (_script == nullptr) {
        *error = _scriptPath + " cannot be written";
        return false;
    }
    std::fprintf(_script,
                 "# The random-tap tester, seed %u: %g s of play, then the way to the title.\n"
                 "# Replay, from the save it started with:\n#   %s\n",
                 _seed, _seconds, _replay.c_str());
    if (!firstScript.empty()) {
        std::fprintf(_script, "# The script played first:\n%s%s", firstScript.c_str(),
                     firstScript.back() == '\n' ? "" : "\n");
    }
    std::fprintf(_script, "# The monkey:\n");
    std::fflush(_script);
    return true;
}

void Monkey::attach(engine::Director* director, engine::GLView* view) {
    _director = director;
    _view = view;
    _attached = true;
    // The script's clock starts at the first frame, as a replay's does.
    _view->appendInputScript(engine::platform::InputScript());
    director->getScheduler()->schedulePerFrame([this](float delta) { update(delta); }, this, 0, false);
    const std::string replay = _replay;
    const unsigned seed = _seed;
    const std::string path = _scriptPath;
    _watchdog = std::make_unique<Watchdog>(
        std::chrono::milliseconds(static_cast<long>(kHangSeconds * 1000)),
        std::chrono::milliseconds(static_cast<long>(kWaitSeconds * 1000)),
        [seed, replay, path](const std::string& why) {
            std::fprintf(stderr, "monkey: seed %u: FAILED: %s\nmonkey: script: %s\nmonkey: replay: %s\n", seed,
                         why.c_str(), path.c_str(), replay.c_str());
            std::fflush(stderr);
            ::_exit(kHangStatus);
        });
    _watchdog->start();
}

void Monkey::detach(engine::Director* director) {
    if (_watchdog) _watchdog->stop();
    if (!_attached) return;
    director->getScheduler()->unscheduleUpdate(this);
    _attached = false;
}

std::string Monkey::where(double now) const {
    return format("frame %ld, %.3f s of game time, in %s", _frames, now, runningSceneName(_director).c_str());
}

void Monkey::update(float) {
    ++_frames;
    const double now = _view->getInputScriptTime();
    _watchdog->beat(where(now));
    switch (_phase) {
        case Phase::Playing: play(now); break;
        case Phase::Leaving: leave(now); break;
        case Phase::Reached:
        case Phase::Stuck: break;
    }
}

double Monkey::uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(_random); }

void Monkey::add(const std::string& lines) {
    engine::platform::InputScript script;
    std::string error;
    if (!engine::platform::InputScript::parse(lines.data(), lines.size(), &script, &error)) {
        // Lines of our own making that the script reader refuses would make
        // a script that cannot be replayed.
        std::fprintf(stderr, "monkey: an action the script reader refuses (%s):\n%s\n", error.c_str(), lines.c_str());
        std::abort();
    }
    _view->appendInputScript(script);
    std::fprintf(_script, "%s\n", lines.c_str());
    std::fflush(_script);
    ++_actions;
}

void Monkey::tapAt(double time, float x, float y, double hold) {
    add(format("%.4f tap %.1f %.1f %.4f", time, static_cast<double>(x), static_cast<double>(y), hold));
}

void Monkey::play(double now) {
    // One thing at a time: the next only once the last has been played out.
    if (!_view->isInputScriptFinished() || now < _nextDecision) return;
    // The time counts from the end of a script played first.
    if (_playStart < 0) _playStart = now;
    if (now >= _playStart + _seconds) {
        _phase = Phase::Leaving;
        _leaveStart = now;
        _nextDecision = now;
        std::fprintf(stderr, "monkey: seed %u: %d actions in %.1f s; heading for the title from %s\n", _seed, _actions,
                     now, runningSceneName(_director).c_str());
        if (_tilted) add(format("%.4f tilt 0 0 -1", now + kFrame));
        _tilted = false;
        return;
    }

    const double time = now + kFrame;
    const std::vector<Target> targets = tappableTargets(_director);
    const engine::Size frame = _view->getFrameSize();
    auto anywhere = [&] {
        return engine::Vec2(static_cast<float>(uniform(0, frame.width)), static_cast<float>(uniform(0, frame.height)));
    };
    auto somewhereTappable = [&] {
        if (targets.empty()) return anywhere();
        const Target& target = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(_random)];
        return target.at(static_cast<float>(uniform(0.2, 0.8)), static_cast<float>(uniform(0.2, 0.8)));
    };
    auto hold = [this] { return chance(0.85) ? uniform(0.0, 0.12) : uniform(0.3, 1.2); };

    double busy = 0.0;  // how long the action takes
    const double pick = uniform(0.0, 1.0);
    if (pick < 0.45) {
        const engine::Vec2 p = somewhereTappable();
        busy = hold();
        tapAt(time, p.x, p.y, busy);
    } else if (pick < 0.57) {
        const engine::Vec2 p = anywhere();
        busy = hold();
        tapAt(time, p.x, p.y, busy);
    } else if (pick < 0.67) {
        // The talk box, where a stage's lines are read on.
        busy = hold();
        const engine::Vec2 p = framePointOfCanvas(
            _director, engine::Vec2(static_cast<float>(uniform(60, 580)), static_cast<float>(uniform(880, 1100))));
        tapAt(time, p.x, p.y, busy);
    } else if (pick < 0.72) {
        // Two taps in quick succession on the same thing.
        const engine::Vec2 p = somewhereTappable();
        const double gap = uniform(0.02, 0.2);
        tapAt(time, p.x, p.y, 0.0);
        tapAt(time + gap, p.x, p.y, 0.0);
        busy = gap;
    } else if (pick < 0.82) {
        const engine::Vec2 from = chance(0.5) ? somewhereTappable() : anywhere();
        const engine::Vec2 to = chance(0.5) ? anywhere()
                                            : from + engine::Vec2(static_cast<float>(uniform(-200, 200)),
                                                                  static_cast<float>(uniform(-200, 200)));
        busy = uniform(0.05, 0.8);
        add(format("%.4f drag %.1f %.1f %.1f %.1f %.4f", time, static_cast<double>(from.x), static_cast<double>(from.y),
                   static_cast<double>(to.x), static_cast<double>(to.y), busy));
    } else if (pick < 0.84) {
        // Two fingers at once.
        const engine::Vec2 a = somewhereTappable();
        const engine::Vec2 b = anywhere();
        busy = uniform(0.05, 0.3);
        // One block: the reader follows each finger from its down to its up.
        add(format("%.4f down 1 %.1f %.1f\n%.4f down 2 %.1f %.1f\n%.4f up 1 %.1f %.1f\n%.4f up 2 %.1f %.1f", time,
                   static_cast<double>(a.x), static_cast<double>(a.y), time, static_cast<double>(b.x),
                   static_cast<double>(b.y), time + busy, static_cast<double>(a.x), static_cast<double>(a.y),
                   time + busy, static_cast<double>(b.x), static_cast<double>(b.y)));
    } else if (pick < 0.90) {
        // The back key, except on the title, where it closes the game: a way
        // out of the program rather than of a state. Nor during a transition:
        // the key comes a frame later, and the scene coming in may be the
        // title.
        if (titleRunning(_director) || transitionRunning(_director)) {
            const engine::Vec2 p = somewhereTappable();
            tapAt(time, p.x, p.y, 0.0);
        } else {
            add(format("%.4f key back", time));
        }
    } else {
        if (_tilted && chance(0.5)) {
            add(format("%.4f tilt 0 0 -1", time));
            _tilted = false;
        } else {
            // A tilt of up to 1 g in any direction, gravity making up the rest.
            const double x = uniform(-1.0, 1.0);
            const double y = uniform(-1.0, 1.0) * std::sqrt(1.0 - x * x);
            const double z = -std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
            add(format("%.4f tilt %.3f %.3f %.3f", time, x, y, z));
            _tilted = true;
        }
    }
    // Random moments: often at once, sometimes after a while.
    const double wait = chance(0.4) ? uniform(0.0, 0.25) : chance(0.67) ? uniform(0.25, 1.2) : uniform(1.2, 4.0);
    _nextDecision = time + busy + wait;
}

void Monkey::leave(double now) {
    if (titleRunning(_director)) {
        _phase = Phase::Reached;
        _reachedAt = now;
        engine::platform::FrameTick::getInstance()->stopMainLoop();
        return;
    }
    if (telling(_director)) _lastTold = now;
    if (now - std::max(_leaveStart, _lastTold) > kWayOutSeconds || now - _leaveStart > kLongestWaySeconds) {
        fail(
            format("no title %.1f s after heading for it (%.1f s after the game last told something): the running "
                   "scene is %s",
                   now - _leaveStart, now - std::max(_leaveStart, _lastTold), runningSceneName(_director).c_str()));
        return;
    }
    if (!_view->isInputScriptFinished() || now < _nextDecision) return;
    const double time = now + kFrame;
    const int step = _leaveSteps++;
    _nextDecision = time + kLeaveStepSeconds;
    // The back-to-title box lies over all of a stage, even a talk that two
    // fingers opened with it, and takes every tap.
    if (const std::optional<Target> yes = backToTitleYes(_director)) {
        const engine::Vec2 p = yes->centre();
        tapAt(time, p.x, p.y, 0.0);
        return;
    }
    // A story and a talk are read on by taps (a story's anywhere).
    if (storyRunning(_director) || talkShowing(_director)) {
        const engine::Vec2 p = framePointOfCanvas(_director, kTextBox);
        tapAt(time, p.x, p.y, 0.0);
        return;
    }
    const std::optional<Target> way = wayToTitle(_director);
    // Now and then something else, in case what the way needs is a close-up
    // closed first or something the tester does not know of.
    if (way && step % 4 != 3) {
        const engine::Vec2 p = way->centre();
        tapAt(time, p.x, p.y, 0.0);
    } else {
        const engine::Vec2 p = framePointOfCanvas(_director, (step / 4) % 2 == 0 ? kBackButton : kTextBox);
        tapAt(time, p.x, p.y, 0.0);
    }
}

void Monkey::fail(const std::string& why) {
    _phase = Phase::Stuck;
    _verdict = why;
    engine::platform::FrameTick::getInstance()->stopMainLoop();
}

int Monkey::finish() {
    if (_phase == Phase::Reached) {
        std::fprintf(stderr, "monkey: seed %u: passed: %d actions, the title %.2f s after heading for it\n", _seed,
                     _actions, _reachedAt - _leaveStart);
        return 0;
    }
    if (_phase != Phase::Stuck) {
        _verdict = format("the run ended before the title was reached (after %ld frames, in %s)", _frames,
                          _director != nullptr ? runningSceneName(_director).c_str() : "no scene");
    }
    std::fprintf(stderr, "monkey: seed %u: FAILED: %s\nmonkey: script: %s\nmonkey: replay: %s\n", _seed,
                 _verdict.c_str(), _scriptPath.c_str(), _replay.c_str());
    return kNoWayOutStatus;
}

}  // namespace monkey
