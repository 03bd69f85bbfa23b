/*
 * Turns the command line into ProgramOptions through a single table, which also yields the usage
 * line and the help, so the three cannot list different options. Each row's setter writes through
 * a pointer into the options object that the table was built for, so that object must live as long
 * as the table is used. Setters that take several values check them all before they write a field,
 * and return false to refuse.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "tools/cmdline/CommandLine.h"

namespace {

using cmdline::Values;

// Reads a number of seconds above 0 and at most high, leaving *out alone on failure. The whole
// text must be the number: with a high of 3600, "2.5" passes, while "5s", "0", "3601" and an empty
// text are refused. from_chars also accepts "nan", which no range comparison would catch, hence
// isfinite.
bool seconds(const char* text, double high, double* out) {
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0.0 || value > high) return false;
    *out = value;
    return true;
}

// The lower end is fixed at 0, so this suits only rows whose number starts there; the bound given
// must match the one in the row's setter.
std::string upTo(int high) { return "a whole number from 0 to " + std::to_string(high); }

// One row an option: spelling, what follows it, help, what it takes (for the
// message when that is missing or refused) and what it sets.
cmdline::Table programTable(ProgramOptions* o) {
    cmdline::Table table;
    table.options = {
        {"--headless", "", "", "draw off screen, with no window", "", cmdline::flag(&o->headless)},
        {"--frames", "", "N", "stop after N frames (0: no limit)", upTo(kMaxFrames),
         cmdline::number(&o->frames, 0, kMaxFrames)},
        {"--input", "", "FILE", "play the taps, keys and tilts of an input script", "a file name",
         cmdline::nonEmptyText(&o->input)},
        {"--fixed-step", "", "", "advance the game by 1/60 s a frame, whatever the clock says", "",
         cmdline::flag(&o->fixedStep)},
        {"--paced", "", "",
         "as --fixed-step, and start each frame no sooner than 1/60 s of wall time after the one before", "",
         [o](Values, std::string*) {
             // Sets both fields, so the command line never gives a paced run without the fixed
             // step.
             o->fixedStep = true;
             o->paced = true;
             return true;
         }},
        {"--screenshot", "", "OUT.png", "save the last frame", "a file name", cmdline::nonEmptyText(&o->screenshot)},
        {"--screenshot-every", "", "SECONDS DIR", "save a frame every SECONDS of game time into DIR",
         "SECONDS (above 0, at most 3600) and a folder",
         [o](Values values, std::string*) {
             // Read into a local first: a good interval with an empty folder name is refused
             // without leaving half of the pair set.
             double every = 0.0;
             if (!seconds(values[0], kMaxScreenshotInterval, &every) || values[1][0] == '\0') return false;
             o->screenshotEvery = every;
             o->screenshotFolder = values[1];
             return true;
         }},
        {"--stats", "", "", "show the frame statistics", "", cmdline::flag(&o->stats)},
        // Taken out of the arguments before this parse, for the application
        // controller's launch (takeLaunchOptions); listed for the help.
        {"--push-payload", "", "FILE", "start as if opened from a push notification whose payload is in FILE",
         "a file name", nullptr},
        {"--stage", "", "N", "start in stage N's play scene", "a stage number from 1 to " + std::to_string(kLastStage),
         cmdline::number(&o->startStage, 1, kLastStage)},
        {"--seed", "", "N", "start the game's chance picks from N", upTo(kMaxSeed),
         cmdline::number(&o->seed, 0, kMaxSeed)},
        {"--fill-shots-only", "", "", "off screen, fill only the frames that are saved", "",
         cmdline::flag(&o->fillShotsOnly)},
        {"--monkey", "", "SEED SECONDS SCRIPT", "tap at random for SECONDS of game time, writing the taps to SCRIPT",
         "a SEED (0 to 2147483647), SECONDS (above 0, at most 3600) and a script file to write",
         [o](Values values, std::string*) {
             // Seed 0 is a valid choice, which is why -1 stands for off in the options. As above,
             // the three fields are set together or not at all.
             int seed = -1;
             double playFor = 0.0;
             if (!cmdline::wholeNumber(values[0], 0, kMaxSeed, &seed) ||
                 !seconds(values[1], kMaxMonkeySeconds, &playFor) || values[2][0] == '\0') {
                 return false;
             }
             o->monkeySeed = seed;
             o->monkeySeconds = playFor;
             o->monkeyScript = values[2];
             return true;
         }},
        {"--frame-report", "", "", "time every frame and print a summary at exit", "", cmdline::flag(&o->frameReport)},
        {"--frame-log", "", "FILE", "time every frame and write each one's time, overdraw and scene to FILE",
         "a file name", cmdline::nonEmptyText(&o->frameLog)},
        {"--frame-hashes", "", "FILE", "write a hash of what every frame shows to FILE", "a file name",
         cmdline::nonEmptyText(&o->frameHashes)},
        {"--check-frames", "", "",
         "check every frame as the tests do (a kept picture, a frame drawn in part, draws left out, each against "
         "the frame drawn whole): a frame that differs is named and the run ends with status 1",
         "", cmdline::flag(&o->checkFrames)},
        {"--log-level", "", "error|warning|info|trace", "the lowest level of log line shown",
         "error, warning, info or trace",
         [o](Values values, std::string*) { return (o->logLevel = engine::logLevelFromName(values[0])).has_value(); }},
    };
    return table;
}

}  // namespace

// Asking for help counts as success, so a caller has to look at out->help before it acts on the
// other fields.
bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions* out, std::string* error) {
    switch (cmdline::parse(programTable(out), argc, argv, error)) {
        case cmdline::Outcome::Help: out->help = true; return true;
        case cmdline::Outcome::Parsed: return true;
        case cmdline::Outcome::Refused: break;
    }
    return false;
}

// The rows need fields to point at, even when only their wording is wanted; nothing reads this
// object afterwards.
std::string programUsage(const std::string& program) {
    ProgramOptions unused;
    return cmdline::usage(program, programTable(&unused));
}

std::string programHelp(const std::string& program) {
    ProgramOptions unused;
    return cmdline::help(program, programTable(&unused));
}
