#pragma once

#include <optional>
#include <string>

#include "engine/core/Log.h"

// The program's command line. An option is a field here and a row in the
// table in Options.cpp.
struct ProgramOptions {
    bool headless = false;
    int frames = -1;  // -1: not given
    std::string input;
    bool stats = false;
    std::string screenshot;
    double screenshotEvery = 0.0;  // 0: no series
    std::string screenshotFolder;
    bool fixedStep = false;
    bool paced = false;          // fixed step, and frames at least 1/60 s apart on the wall clock
    bool fillShotsOnly = false;  // off screen, fill only the frames that are saved
    bool frameReport = false;    // time every frame and print a summary at exit
    std::string frameLog;        // time every frame and write them all here
    std::string frameHashes;     // hash what every frame shows and write the hashes here
    bool checkFrames = false;    // read every frame back and check it as the tests do
    int startStage = 0;          // 0: the splash; 1 to 7: that stage's play scene at once
    int seed = -1;               // -1: the game's chance picks start from the clock
    // The random-tap tester: its seed (-1: off), how long it plays in game
    // seconds and the input script it writes.
    int monkeySeed = -1;
    double monkeySeconds = 0.0;
    std::string monkeyScript;
    // The lowest log level shown; unset: ENGINE_LOG_LEVEL, else info.
    std::optional<engine::LogLevel> logLevel;
    bool help = false;
};

// Upper bounds on what the options take.
constexpr int kMaxFrames = 1000000;
constexpr double kMaxScreenshotInterval = 3600.0;
constexpr int kLastStage = 7;
constexpr int kMaxSeed = 2147483647;
constexpr double kMaxMonkeySeconds = 3600.0;

// Fills *out from the arguments (argv[0] is the program). False with a
// message that names the argument at fault for an unknown option, a
// missing or malformed value or a stray argument. --help (-h) sets `help`
// and ends the parse.
bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions* out, std::string* error);

// The usage line, for a refusal; the help adds a line for every option.
std::string programUsage(const std::string& program);
std::string programHelp(const std::string& program);
