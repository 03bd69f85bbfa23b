/*
 * Follows timed input scripts from their text to the engine's listeners. The parse tests compare
 * the resulting actions, or the error and its line; the player test polls with clock times of its
 * own; HeadlessRun plays scripts on an off-screen view, steps frames and records what the
 * listeners hear. The last test skips scripts and queues surface events directly. The director,
 * the accelerometer feed and the release pool are shared by the whole process, so a test that uses
 * them has to put them back for the next one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/core/Acceleration.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Device.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/TextInputDelegate.h"
#include "engine/core/TextInputDispatcher.h"
#include "engine/core/Touch.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"
#include "support/QueuedSurface.h"

using namespace engine;
using engine::platform::InputScript;
using engine::platform::InputScriptPlayer;
using engine::platform::SurfaceEvent;

namespace {

// One line per action: "<time ms> <what>".
std::vector<std::string> describe(const InputScript& script) {
    std::vector<std::string> out;
    for (const InputScript::Action& action : script.actions()) {
        const SurfaceEvent& e = action.event;
        char line[160];
        // Adding 0.5 rounds to the nearest millisecond: a drag step at 1.01667 s prints as 1017,
        // where plain truncation would give 1016.
        const int ms = static_cast<int>(action.time * 1000.0 + 0.5);
        switch (e.type) {
            case SurfaceEvent::Type::POINTER_DOWN:
            case SurfaceEvent::Type::POINTER_MOVE:
            case SurfaceEvent::Type::POINTER_UP:
            case SurfaceEvent::Type::POINTER_CANCEL: {
                const char* names[] = {"down", "move", "up", "cancel"};
                // Picks the name by distance from POINTER_DOWN, so the four pointer types must
                // stay next to each other in the enum, in the order down, move, up, cancel.
                const int index = static_cast<int>(e.type) - static_cast<int>(SurfaceEvent::Type::POINTER_DOWN);
                std::snprintf(line, sizeof line, "%d %s %ld %g,%g", ms, names[index], static_cast<long>(e.pointer),
                              static_cast<double>(e.x), static_cast<double>(e.y));
                break;
            }
            case SurfaceEvent::Type::KEY_DOWN:
            case SurfaceEvent::Type::KEY_UP:
                std::snprintf(line, sizeof line, "%d %s %d", ms,
                              e.type == SurfaceEvent::Type::KEY_DOWN ? "press" : "release", static_cast<int>(e.key));
                break;
            case SurfaceEvent::Type::TEXT: std::snprintf(line, sizeof line, "%d text [%s]", ms, e.text.c_str()); break;
            case SurfaceEvent::Type::TILT:
                std::snprintf(line, sizeof line, "%d tilt %g %g %g", ms, static_cast<double>(e.x),
                              static_cast<double>(e.y), static_cast<double>(e.z));
                break;
            case SurfaceEvent::Type::SIGNAL:
                // A signal event carries its signal number in the pointer field.
                std::snprintf(line, sizeof line, "%d signal %ld", ms, static_cast<long>(e.pointer));
                break;
            case SurfaceEvent::Type::CLOSE: std::snprintf(line, sizeof line, "%d close", ms); break;
            default: std::snprintf(line, sizeof line, "%d other", ms); break;
        }
        out.push_back(line);
    }
    return out;
}

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. After a failed parse the caller therefore goes on with whatever script is
// left.
InputScript parseOk(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::parse(text.data(), text.size(), &script, &error)) << error;
    return script;
}

// Held as plain ints because describe() prints key codes as numbers, and keyLine() has to build
// the same text.
const int kSpace = static_cast<int>(EventKeyboard::KeyCode::KEY_SPACE);
const int kLeft = static_cast<int>(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
const int kQ = static_cast<int>(EventKeyboard::KeyCode::KEY_Q);

std::string keyLine(int ms, const char* what, int key) {
    return std::to_string(ms) + " " + what + " " + std::to_string(key);
}

TEST(InputScriptParse, EveryActionBecomesItsEventsInTimeOrder) {
    // The literals are escaped twice. The script itself holds h\"é\\#\n between its quotes, which
    // parses to a quote, é, one backslash, a # that starts no comment, and a newline. The input
    // also mixes CRLF, a tab as separator and a last line without a newline.
    const InputScript script = parseOk(
        "# comments and blank lines are skipped\r\n"
        "\n"
        "0.5 tap 10 20          # held 0.1 s\n"
        "0.55 key space\n"
        "1 drag 0 0 30 -60 0.05\n"
        "2 down 3 1.5 2\n"
        "2 move 3 4 5\n"
        "2.25 cancel 3 4 5\n"
        "3\tpress left\n"
        "3 release q\n"
        "4 text \"h\\\"é\\\\#\\n\"\n"
        "5 tilt 0.25 -1e-1 -0.9\n"
        "6 tap 7 8 0\n"
        "6.5 signal HUP\n"
        "7 close");
    EXPECT_EQ(describe(script), (std::vector<std::string>{
                                    "500 down 1003 10,20",
                                    keyLine(550, "press", kSpace),
                                    keyLine(550, "release", kSpace),
                                    "600 up 1003 10,20",
                                    "1000 down 1005 0,0",
                                    "1017 move 1005 10,-20",
                                    "1033 move 1005 20,-40",
                                    "1050 move 1005 30,-60",
                                    "1050 up 1005 30,-60",
                                    "2000 down 3 1.5,2",
                                    "2000 move 3 4,5",
                                    "2250 cancel 3 4,5",
                                    keyLine(3000, "press", kLeft),
                                    keyLine(3000, "release", kQ),
                                    "4000 text [h\"é\\#\n]",
                                    "5000 tilt 0.25 -0.1 -0.9",
                                    "6000 down 1013 7,8",
                                    "6000 up 1013 7,8",
                                    "6500 signal " + std::to_string(SIGHUP),
                                    "7000 close",
                                }));
    EXPECT_EQ(script.actions()[0].line, 3);
}

TEST(InputScriptParse, HostileInputFailsWithTheLineOfTheError) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The line is 11 + 1100 = 1111 bytes long. The limit of 1024 counts the comment too, although
    // the action before it is valid.
    const std::string longLine = "1 tap 1 1 #" + std::string(1100, 'x');
    std::string manyDrags;
    for (int i = 0; i < 30; ++i) manyDrags += "1 drag 0 0 1 1 60\n";  // 3600 events each
    // Some entries depend on exact bytes. 1e400 overflows a double, \xc3 is a lead byte with
    // nothing after it, and \xed\xa0\x80 encodes a surrogate, which UTF-8 forbids. The text with a
    // NUL passes its length of 15, since the string would otherwise end at the NUL and hide the
    // error.
    const Case cases[] = {
        {"0.5", "line 1: expected a time and an action"},
        {"1 tap 10", "line 1: expected: tap X Y [HOLD]"},
        {"1 tap 10 20 0.1 9", "line 1: expected: tap X Y [HOLD]"},
        {"x tap 1 2", "line 1: the time is not a number: \"x\""},
        {"nan tap 1 2", "line 1: the time is not a number"},
        {"1 tap inf 2", "line 1: a position is not a number"},
        {"1 tap 1e400 2", "line 1: a position is not a number"},
        {"-1 tap 1 2", "line 1: the time must be from 0 to 86400"},
        {"1e9 tap 1 2", "line 1: the time must be from 0 to 86400"},
        {"1 tap 1 200000", "line 1: a position must be from -100000 to 100000"},
        {"2 key a\n1 key b", "line 2: the time goes backwards"},
        {"1 jump", "line 1: unknown action \"jump\""},
        {"1 signal STOP", "line 1: unknown signal \"STOP\" (TERM, INT, HUP or KILL)"},
        {"1 signal \"TERM\"", "line 1: unknown signal \"TERM\" (TERM, INT, HUP or KILL)"},
        {"1 signal", "line 1: expected: signal TERM|INT|HUP|KILL"},
        {"1 close now", "line 1: expected: close"},
        {"1 key f13", "line 1: unknown key \"f13\""},
        {"1 key \"a\"", "line 1: key names are plain words"},
        {"1 tap \"1\" 2", "line 1: a position must be a plain number"},
        {"1 up 0 1 1", "line 1: finger 0 is not down"},
        {"1 down 0 1 1\n2 down 0 1 1", "line 2: finger 0 is down already"},
        {"1 down 10 1 1", "line 1: the finger is a digit from 0 to 9"},
        {"1 drag 0 0 1 1 0", "line 1: the duration must be above 0"},
        {"1 drag 0 0 1 1 61", "line 1: the duration must be from 0 to 60"},
        {"1 text hello", "line 1: the text must be in double quotes"},
        {"1 text \"open", "line 1: unterminated quoted text"},
        {"1 text \"a\\tb\"", "line 1: unknown escape \\t"},
        {"1 text \"\"", "line 1: the text is empty"},
        {"1 text \"a\"b", "line 1: quoted text runs into other characters"},
        {"1 text a\"b\"", "line 1: a quote in the middle of a word"},
        {"1 text \"" + std::string(300, 'a') + "\"", "line 1: the text is longer than 256 bytes"},
        {"1 text \"\xc3\"", "line 1: the text is not valid UTF-8"},
        {"1 text \"\xed\xa0\x80\"", "line 1: the text is not valid UTF-8"},
        {"1 tilt 0 0 17", "line 1: z must be from -16 to 16"},
        {std::string("1 key a\n1 key\0b", 15), "line 2: a control character"},
        {"\n\n" + longLine, "line 3: the line is longer than 1024 bytes"},
        {manyDrags, "line 28: the script makes more than 100000 actions"},
        {std::string(InputScript::kMaxBytes + 1, '#'), "the script is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters because the largest case is over a megabyte.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Starts from a script that already has actions, so the last check in the loop shows that
        // a failed parse empties it and does not leave the old actions behind.
        InputScript script = parseOk("1 key a");
        std::string error;
        EXPECT_FALSE(InputScript::parse(c.text.data(), c.text.size(), &script, &error));
        // Compares just the start of the message, which lets a case leave out the rest, such as
        // the quoted word after "not a number".
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_TRUE(script.actions().empty());
    }
    // Every prefix of a valid script parses or fails cleanly.
    const std::string valid = "0.5 tap 10 20\n1 text \"héllo\"\n2 drag 0 0 5 5 0.1\n3 tilt 0 0 -1\n";
    // The cuts include the empty text, an open quote and the middle of the two-byte é. Results are
    // not compared, since some prefixes are valid scripts and others are not; the loop is there to
    // show a crash or a hang.
    for (std::size_t n = 0; n <= valid.size(); ++n) {
        InputScript script;
        std::string error;
        InputScript::parse(valid.data(), n, &script, &error);
    }
}

TEST(InputScriptParse, LoadReadsAFileAndRefusesMissingOrOversizedOnes) {
    const std::string dir = ::testing::TempDir();
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::load(dir + "/no-such-script.txt", &script, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    // The braces on the next line end the stream's life, which flushes and closes the file before
    // load reads it.
    const std::string path = dir + "/input_script_test.txt";
    { std::ofstream(path) << "0.1 key space\n"; }
    ASSERT_TRUE(InputScript::load(path, &script, &error)) << error;
    // One key action becomes two events, the press and the release.
    EXPECT_EQ(script.actions().size(), 2u);
    {
        // Opening for output empties the file first, so its size is exactly ten bytes over the
        // limit.
        std::ofstream out(path);
        out << std::string(InputScript::kMaxBytes + 10, '#');
    }
    EXPECT_FALSE(InputScript::load(path, &script, &error));
    EXPECT_EQ(error, "the script is larger than 1048576 bytes");
    std::remove(path.c_str());
}

// Opening a FIFO would wait for a writer forever; a folder is no script.
TEST(InputScriptParse, LoadRefusesWhatIsNotARegularFileWithoutWaiting) {
    const std::string dir = ::testing::TempDir();
    const std::string fifo = dir + "/input_script_test.fifo";
    // A FIFO left by a run that was cut short would make mkfifo fail, because it does not replace
    // an existing path.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& notAFile : {fifo, dir}) {
        // The explicit async policy starts a thread at once. A deferred task would run inside
        // get(), and wait_for could then never report a timeout. Capturing notAFile by reference
        // works because get() joins the result before the loop moves on.
        auto loading = std::async(std::launch::async, [&notAFile] {
            InputScript script;
            std::string error;
            const bool loaded = InputScript::load(notAFile, &script, &error);
            return std::make_pair(loaded, error);
        });
        if (loading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            // A writer that comes and goes ends the wait, so that the test
            // fails instead of hanging.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "load waited on " << notAFile;
        }
        // Waits for the load however long it takes, so a load stuck on the FIFO has to be released
        // above before this line is reached.
        const auto [loaded, error] = loading.get();
        EXPECT_FALSE(loaded) << notAFile;
        EXPECT_EQ(error, notAFile + " is not a regular file");
    }
    std::remove(fifo.c_str());
}

// Actions added while a script plays reach the same polls as the same
// actions read with the script from the start: what a tester deciding its
// input as it goes writes down replays at the same frames. One added after
// its time has passed comes with the next poll.
TEST(InputScriptPlayer, ActionsAddedAsItPlaysComeAtTheSamePollsAsAWholeScript) {
    const std::string first = "0.1 tap 10 20\n";
    const std::string later = "0.35 drag 0 0 30 0 0.05\n0.4 key space\n";
    // Polls 40 frames at 60 a second, up to 0.65 s, and notes each event as "frame:type". The
    // clock starts at 1000 s, so the player has to measure script time from its first poll and not
    // from zero. beforePoll runs ahead of the poll of the same frame and may be empty.
    auto playAll = [](InputScriptPlayer& player, const std::function<void(int)>& beforePoll) {
        std::vector<std::string> heard;
        for (int frame = 0; frame < 40; ++frame) {
            if (beforePoll) beforePoll(frame);
            std::vector<SurfaceEvent> events;
            player.poll(1000.0 + frame / 60.0, events);
            for (const SurfaceEvent& e : events) {
                heard.push_back(std::to_string(frame) + ":" + std::to_string(static_cast<int>(e.type)));
            }
        }
        return heard;
    };
    InputScriptPlayer whole(parseOk(first + later));
    const std::vector<std::string> expected = playAll(whole, nullptr);
    // Two events for the tap, five for the drag (down, three moves, up) and two for the key.
    ASSERT_EQ(expected.size(), 9u);

    InputScriptPlayer growing(parseOk(first));
    EXPECT_EQ(growing.elapsed(), 0.0);
    const std::vector<std::string> heard = playAll(growing, [&](int frame) {
        // Frame 18 is at 0.3 s: the first tap ended at 0.2 s, and the added drag starts at 0.35 s.
        // The last poll was frame 17, which is why elapsed() reads 17 / 60 here.
        if (frame != 18) return;
        EXPECT_NEAR(growing.elapsed(), 17 / 60.0, 1e-9);
        EXPECT_TRUE(growing.isFinished());
        growing.append(parseOk(later));
        EXPECT_FALSE(growing.isFinished());
    });
    EXPECT_EQ(heard, expected);

    InputScriptPlayer late(parseOk(first));
    const std::vector<std::string> lateHeard = playAll(late, [&](int frame) {
        // Frame 30 is at 0.5 s, so an action for 0.2 s is already late. It is added before that
        // frame's poll and arrives there, third after the tap's down and up.
        if (frame == 30) late.append(parseOk("0.2 key space\n"));
    });
    ASSERT_EQ(lateHeard.size(), 4u);
    EXPECT_EQ(lateHeard[2].substr(0, 3), "30:");
}

// A delegate that keeps what it is typed.
class Typist : public TextInputDelegate {
public:
    std::string text;
    int deletions = 0;

protected:
    void insertText(const char* t, std::size_t length) override { text.append(t, length); }
    // Counts the request and leaves text alone, so a test can check the typed text and the
    // deletions separately.
    void deleteBackward() override { ++deletions; }
};

// A running scene on an off-screen view with a listener of every kind.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The feed is process-wide: start each run from a device lying flat.
        platform::AccelerometerFeed::getInstance()->setSample(0.0, 0.0, -1.0);
        // A test below sets another interval through this static setter, so the starting value is
        // set again for each run.
        Device::setAccelerometerInterval(1.0f / 60.0f);
        director = Director::getInstance();
        view = GLView::createHeadless(320, 480);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        // The listeners below are tied to the scene, so the frames are stepped first and the scene
        // is checked to be the running one.
        stepper.step(2);
        ASSERT_EQ(director->getRunningScene(), scene);

        EventDispatcher* dispatcher = director->getEventDispatcher();
        auto* single = EventListenerTouchOneByOne::create();
        single->onTouchBegan = [this](Touch* t, Event*) {
            heard.push_back("began " + where(t));
            return true;
        };
        // Moves are counted and kept out of heard, which leaves that list short enough to compare
        // in full.
        single->onTouchMoved = [this](Touch*, Event*) { ++moves; };
        single->onTouchEnded = [this](Touch* t, Event*) { heard.push_back("ended " + where(t)); };
        single->onTouchCancelled = [this](Touch* t, Event*) { heard.push_back("cancelled " + where(t)); };
        dispatcher->addEventListenerWithSceneGraphPriority(single, scene);

        // Hears the same touches as the listener above, so one tap adds both a "began" and a
        // "multi began 1" entry. The number is the count of touches in that report.
        auto* multi = EventListenerTouchAllAtOnce::create();
        multi->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) {
            heard.push_back("multi began " + std::to_string(t.size()));
        };
        dispatcher->addEventListenerWithSceneGraphPriority(multi, scene);

        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode k, Event*) {
            heard.push_back("pressed " + std::to_string(static_cast<int>(k)));
        };
        keys->onKeyReleased = [this](EventKeyboard::KeyCode k, Event*) {
            heard.push_back("released " + std::to_string(static_cast<int>(k)));
        };
        dispatcher->addEventListenerWithSceneGraphPriority(keys, scene);

        auto* tilt = EventListenerAcceleration::create([this](Acceleration* a, Event*) {
            samples.push_back({a->x, a->y, a->z});
        });
        dispatcher->addEventListenerWithSceneGraphPriority(tilt, scene);
    }

    // The order matters: end() just asks for the end, and the tick after it tears the director
    // down. The pool is cleared last, once the director has gone, so autoreleased objects do not
    // reach the next test.
    void TearDown() override {
        Device::setAccelerometerEnabled(false);
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // View coordinates match the numbers in a script, so "tap 10 20" is heard as 10,20. Fractions
    // are cut off.
    static std::string where(Touch* t) {
        const Vec2 p = t->getLocationInView();
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    GLView* view = nullptr;
    // Touch and key reports in the order they arrived, across the listeners; tests compare the
    // whole list.
    std::vector<std::string> heard;
    int moves = 0;
    // One x, y, z triple for each accelerometer report.
    std::vector<std::vector<double>> samples;
};

TEST_F(HeadlessRun, AScriptReachesTheListenersThroughTheGLView) {
    Typist typist;
    // Text events go to the attached delegate, so without this the typed "ok" would not reach
    // typist.
    ASSERT_TRUE(typist.attachWithIME());
    Device::setAccelerometerInterval(0.05f);
    Device::setAccelerometerEnabled(true);
    view->playInputScript(
        parseOk("0.1 tap 10 20\n"
                "0.3 drag 0 0 60 0 0.1\n"
                "0.5 tilt 0.5 0 -0.8\n"
                "0.6 key space\n"
                "0.7 text \"ok\"\n"
                "0.7 key backspace\n"));
    EXPECT_FALSE(view->isInputScriptFinished());
    stepper.step(60);
    EXPECT_TRUE(view->isInputScriptFinished());

    const std::string space = std::to_string(kSpace);
    const std::string backspace = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACKSPACE));
    // Typing "ok" adds nothing to this list, while backspace shows up twice over: as key events
    // here and as a deletion in the delegate.
    EXPECT_EQ(heard, (std::vector<std::string>{"began 10,20", "multi began 1", "ended 10,20", "began 0,0",
                                               "multi began 1", "ended 60,0", "pressed " + space, "released " + space,
                                               "pressed " + backspace, "released " + backspace}));
    EXPECT_EQ(moves, 6);  // five steps on the way and the last one onto the end point
    EXPECT_EQ(typist.text, "ok");
    EXPECT_EQ(typist.deletions, 1);

    // One sample every 0.05 s of the second: about 20, the last one the script's.
    EXPECT_GE(samples.size(), 19u);
    EXPECT_LE(samples.size(), 21u);
    // The tilt set at 0.5 s still holds in the last sample, so a scripted tilt stays until
    // something changes it.
    EXPECT_NEAR(samples.back()[0], 0.5, 1e-6);
    EXPECT_NEAR(samples.back()[2], -0.8, 1e-6);
    EXPECT_EQ(samples.front(), (std::vector<double>{0.0, 0.0, -1.0}));  // a device lying flat
}

TEST_F(HeadlessRun, ArrowKeysTiltAndTheStickAddsToThem) {
    Device::setAccelerometerEnabled(true);
    // Right stays down until 0.5 s and up is let go at 0.1 s, so the samples after ten more steps
    // have one arrow left.
    view->playInputScript(parseOk("0 press right\n0 press up\n0.1 release up\n0.5 release right\n"));
    stepper.step();
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.back()[0], 0.5, 1e-6);
    EXPECT_NEAR(samples.back()[1], 0.5, 1e-6);
    // The sample keeps length 1: with x and y at 0.5, z is the negative root of 1 - 0.25 - 0.25,
    // about -0.707.
    EXPECT_NEAR(samples.back()[2], -std::sqrt(0.5), 1e-6);
    stepper.step(10);
    EXPECT_NEAR(samples.back()[0], 0.5, 1e-6);
    EXPECT_NEAR(samples.back()[1], 0.0, 1e-6);

    Device::setAccelerometerEnabled(false);
    const std::size_t count = samples.size();
    stepper.step(10);
    EXPECT_EQ(samples.size(), count);  // nothing while switched off
}

// Escape on a game's title ends the director from an input handler. The
// tick's run ends there, before the step that would tear the director down
// (and the view and surface with it), as a closed window ends it: whoever
// ran the loop still has all three to read the last frame and save, and
// tears them down with its next main-loop step.
TEST_F(HeadlessRun, AnEndedDirectorEndsTheRunAndWaitsForTheNextStepToGo) {
    auto* closer = EventListenerKeyboard::create();
    // Acts on the release, the second event of the scripted key, and so asks for the end while
    // input is still being handled.
    closer->onKeyReleased = [](EventKeyboard::KeyCode key, Event*) {
        if (key == EventKeyboard::KeyCode::KEY_ESCAPE) Director::getInstance()->end();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(closer, 1);
    view->playInputScript(parseOk("0 key escape\n"));
    platform::FrameTick* tick = platform::FrameTick::getInstance();
    const unsigned drawn = director->getTotalFrames();
    tick->startMainLoop();

    EXPECT_EQ(tick->run(5), 0);
    EXPECT_FALSE(tick->isRunning());
    // peekInstance() reports the director without making one. getInstance() would create a new one
    // after a teardown and hide that the old one had gone.
    ASSERT_EQ(Director::peekInstance(), director) << "torn down inside the run";
    EXPECT_TRUE(director->isEndRequested());
    // An unchanged count shows that no frame was drawn between the request to end and the return
    // of the run.
    EXPECT_EQ(director->getTotalFrames(), drawn);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(tick->getAttachedView(), view);

    // Stands for the next main-loop step, which does the teardown. From here the director member
    // points at a deleted object until it is replaced below.
    stepper.tickWithoutTime();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // A fresh director for TearDown.
    director = Director::getInstance();
}

// Counts the touches of each began report.
class CountingView : public GLView {
public:
    // The view is autoreleased, so the caller holds a borrowed pointer that lasts until the
    // current pool is cleared.
    static CountingView* make(platform::GLSurface* surface) {
        auto* view = new CountingView();
        view->initWithEAGLView(surface);
        view->autorelease();
        return view;
    }
    void handleTouchesBegin(int num, std::intptr_t ids[], float xs[], float ys[]) override {
        // Notes the count before handing over to the base class, which still has to run so that
        // the view keeps track of its touches.
        reports.push_back(num);
        GLView::handleTouchesBegin(num, ids, xs, ys);
    }
    void handleTouchesCancel(int num, std::intptr_t ids[], float xs[], float ys[]) override {
        // Holds the number of touches cancelled by each call, which shows how many the view was
        // still tracking.
        cancels.push_back(num);
        GLView::handleTouchesCancel(num, ids, xs, ys);
    }
    std::vector<int> reports;
    std::vector<int> cancels;
};

TEST(WindowInput, PointersTravelTenAtATimeAndFocusLossCancelsThem) {
    // The fixture's teardown has to have removed the director by now; one left over from an
    // earlier test would stop this one here.
    ASSERT_EQ(Director::peekInstance(), nullptr);
    auto* surface = new testing_support::QueuedSurface();
    CountingView* view = CountingView::make(surface);
    for (int i = 0; i < 12; ++i) {
        SurfaceEvent down{SurfaceEvent::Type::POINTER_DOWN};
        down.pointer = i;
        surface->queued.push_back(down);
    }
    view->pollInputEvents();
    // Twelve downs in a single poll arrive as a report of ten and one of the two that remain.
    EXPECT_EQ(view->reports, (std::vector<int>{10, 2}));

    // Five were taken; losing the window lets them all go, so five new
    // fingers fit again once it is back (out of focus, clicks are dropped).
    surface->queued.push_back({SurfaceEvent::Type::FOCUS_LOST});
    surface->queued.push_back({SurfaceEvent::Type::FOCUS_GAINED});
    // Numbers 20 to 24 were not used by the first twelve pointers, so these count as new fingers
    // and not as repeats of old ones.
    for (int i = 20; i < 25; ++i) {
        SurfaceEvent down{SurfaceEvent::Type::POINTER_DOWN};
        down.pointer = i;
        surface->queued.push_back(down);
    }
    // This poll takes the loss, the gain and the five downs in queue order, so the old touches are
    // gone before the new ones ask for room.
    view->pollInputEvents();
    // Makes the view show what it holds: the first 5 in cancels comes from the focus loss, the
    // second from this call. Had the old touches kept their places, the new five would not have
    // fitted.
    view->cancelAllTouches();
    EXPECT_EQ(view->cancels, (std::vector<int>{5, 5}));
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace
