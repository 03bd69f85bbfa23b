// The random-tap tester: its hang watchdog, and the program run with
// --monkey: it plays, heads for the title, and the script it writes replays
// the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MonkeyWatchdog.h"
#include "platform/ProgramRun.h"

namespace {

using namespace std::chrono_literals;
using program_run::quote;
using program_run::TempFolder;

TEST(MonkeyWatchdog, BarksWhenAFrameLoopsOrWaitsPastItsLimit) {
    std::atomic<int> barks{0};
    std::string message;
    auto bark = [&](const std::string& why) {
        message = why;
        ++barks;
    };
    {
        // Waiting: beats for longer than the wall limit in all, each well
        // within it, then none.
        monkey::Watchdog watchdog(10000ms, 1000ms, bark);
        watchdog.start();
        for (int i = 0; i < 15; ++i) {
            watchdog.beat("frame " + std::to_string(i));
            // wall clock: the watchdog barks on real time.
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(barks, 0);
        // wall clock: the watchdog barks on real time.
        std::this_thread::sleep_for(2500ms);
        watchdog.stop();
        ASSERT_EQ(barks, 1);
        EXPECT_NE(message.find("no frame for more than 1 s of wall time (a hang) after frame 14"), std::string::npos)
            << message;
    }
    {
        // Looping: the watched thread busy past the processor limit, with
        // the wall limit far off.
        monkey::Watchdog watchdog(300ms, 60000ms, bark);
        watchdog.start();
        watchdog.beat("the loop");
        const auto end = std::chrono::steady_clock::now() + 10s;
        volatile unsigned long spin = 0;
        while (barks == 1 && std::chrono::steady_clock::now() < end) spin = spin + 1;
        watchdog.stop();
        ASSERT_EQ(barks, 2);
        EXPECT_NE(message.find("more than 0.3 s of processor time (a hang) after the loop"), std::string::npos)
            << message;
    }
    {
        // Stopped in time, it stays quiet.
        monkey::Watchdog quiet(100ms, 100ms, bark);
        quiet.start();
        quiet.stop();
        // wall clock: the watchdog barks on real time.
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(barks, 2);
    }
}

// The game's own log lines of a run, without the tester's and the input
// log's, which differ between a monkey run and its replay by design.
std::vector<std::string> gameLog(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("engine: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A small frame keeps the software rasteriser's share small; the game fits
// its canvas into it, and the monkey's taps follow.
constexpr const char* kFrame = "ENGINE_FRAME_SIZE=160x284";

std::string saveEnvironment(const std::string& folder) {
    return std::string(kFrame) + " ENGINE_SAVE_DIR=" + quote(folder) + " ENGINE_WRITABLE_PATH=" + quote(folder) +
           " XDG_DATA_HOME=" + quote(folder) + " XDG_CACHE_HOME=" + quote(folder);
}

TEST(MonkeyRun, PlaysAStageReachesTheTitleAndItsScriptReplaysTheRun) {
    TempFolder first;
    TempFolder second;
    const std::string script = first / "monkey.input";
    const auto run = program_run::run(ESCAPE_PATH, "--headless --fixed-step --stage 2 --monkey 11 8 " + quote(script),
                                      saveEnvironment(first.path()), 600);
    ASSERT_EQ(run.status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    EXPECT_NE(run.err.find("monkey: seed 11: passed"), std::string::npos);
    const std::string text = program_run::readFile(script);
    // The head names the replay: the start options, the seed, the script.
    EXPECT_NE(text.find("--stage 2 --seed 11 --input " + script), std::string::npos) << text;

    const auto replay =
        program_run::run(ESCAPE_PATH, "--headless --fixed-step --stage 2 --seed 11 --input " + quote(script),
                         saveEnvironment(second.path()), 600);
    ASSERT_EQ(replay.status, 0) << replay.err;
    // The replay goes on a little past the monkey's end: the game said the
    // same up to there.
    const std::vector<std::string> played = gameLog(run.err);
    std::vector<std::string> replayed = gameLog(replay.err);
    ASSERT_GE(replayed.size(), played.size());
    replayed.resize(played.size());
    EXPECT_EQ(replayed, played);
    EXPECT_NE(run.err.find("GameStartScene"), std::string::npos);
}

TEST(MonkeyRun, RefusesToPlayOutsideGameTime) {
    TempFolder folder;
    const auto run = program_run::run(ESCAPE_PATH, "--headless --monkey 1 5 " + quote(folder / "m.input"),
                                      saveEnvironment(folder.path()));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--fixed-step"), std::string::npos) << run.err;
}

}  // namespace
