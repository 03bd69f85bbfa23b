#include "Options.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool wholeNumber(const char* text, int low, int high, int* out) {
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return false;
    *out = value;
    return true;
}

bool seconds(const char* text, double high, double* out) {
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0.0 || value > high) return false;
    *out = value;
    return true;
}

}  // namespace

bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions* out, std::string* error) {
    auto fail = [error](const std::string& message) {
        *error = message;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Values are taken as they come, even when they start with "-".
        auto values = [&](int count) { return i + count < argc; };
        if (arg == "--headless") {
            out->headless = true;
        } else if (arg == "--stats") {
            out->stats = true;
        } else if (arg == "--fixed-step") {
            out->fixedStep = true;
        } else if (arg == "--fill-shots-only") {
            out->fillShotsOnly = true;
        } else if (arg == "--frame-report") {
            out->frameReport = true;
        } else if (arg == "--help" || arg == "-h") {
            out->help = true;
            return true;
        } else if (arg == "--frames") {
            if (!values(1) || !wholeNumber(argv[i + 1], 0, kMaxFrames, &out->frames)) {
                return fail("--frames takes a whole number from 0 to " + std::to_string(kMaxFrames));
            }
            ++i;
        } else if (arg == "--stage") {
            if (!values(1) || !wholeNumber(argv[i + 1], 1, kLastStage, &out->startStage)) {
                return fail("--stage takes a stage number from 1 to " + std::to_string(kLastStage));
            }
            ++i;
        } else if (arg == "--seed") {
            if (!values(1) || !wholeNumber(argv[i + 1], 0, kMaxSeed, &out->seed)) {
                return fail("--seed takes a whole number from 0 to " + std::to_string(kMaxSeed));
            }
            ++i;
        } else if (arg == "--monkey") {
            if (!values(3) || !wholeNumber(argv[i + 1], 0, kMaxSeed, &out->monkeySeed) ||
                !seconds(argv[i + 2], kMaxMonkeySeconds, &out->monkeySeconds) || argv[i + 3][0] == '\0') {
                out->monkeySeed = -1;
                return fail("--monkey takes a SEED (0 to 2147483647), SECONDS (above 0, at most 3600) and a script "
                            "file to write");
            }
            out->monkeyScript = argv[i + 3];
            i += 3;
        } else if (arg == "--input" || arg == "--screenshot") {
            if (!values(1) || argv[i + 1][0] == '\0') return fail(arg + " takes a file name");
            (arg == "--input" ? out->input : out->screenshot) = argv[++i];
        } else if (arg == "--log-level") {
            if (!values(1) || !(out->logLevel = engine::logLevelFromName(argv[i + 1]))) {
                return fail("--log-level takes error, warning, info or trace");
            }
            ++i;
        } else if (arg == "--screenshot-every") {
            if (!values(2) || !seconds(argv[i + 1], kMaxScreenshotInterval, &out->screenshotEvery) ||
                argv[i + 2][0] == '\0') {
                out->screenshotEvery = 0.0;
                return fail("--screenshot-every takes SECONDS (above 0, at most 3600) and a folder");
            }
            out->screenshotFolder = argv[i + 2];
            i += 2;
        } else {
            return fail("unknown option or stray argument: " + arg);
        }
    }
    return true;
}

std::string programUsage(const std::string& program) {
    return "usage: " + program +
           " [--headless] [--frames N] [--input FILE] [--fixed-step] [--screenshot OUT.png]\n"
           "       [--screenshot-every SECONDS DIR] [--stats] [--push-payload FILE] [--stage N]\n"
           "       [--seed N] [--fill-shots-only] [--monkey SEED SECONDS SCRIPT] [--frame-report]\n"
           "       [--log-level error|warning|info|trace]\n";
}
