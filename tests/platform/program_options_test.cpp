// The program's command line: what each option takes and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

namespace {

// Exercises the command-line parser without starting the program. Argument lists go through one
// helper, which hands back the verdict, the filled options and the error text together, so a check
// can look at whichever it needs. The tests cover values that are accepted, the defaults when
// nothing is given, refusals, and the edges of the ranges. Each parse starts from fresh options,
// so nothing carries over from one check to the next.
struct Parsed {
    bool ok = false;
    ProgramOptions options;
    std::string error;
};

// Takes the list by value because it puts a program name in front, where argv[0] stands; callers
// pass only what a user would type. No null pointer follows the last entry, so the count is what
// bounds the parser's reading.
Parsed parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "escape");
    Parsed parsed;
    parsed.ok =
        parseProgramOptions(static_cast<int>(arguments.size()), arguments.data(), &parsed.options, &parsed.error);
    return parsed;
}

// One line mixes flags with options of one and two values. An option that took too few or too many
// words would shift the ones after it: --screenshot-every must consume both 0.5 and shots for
// --stats to be seen as a flag.
TEST(ProgramOptions, TakesEveryOptionWithItsValues) {
    const Parsed parsed = parse({"--headless", "--frames", "30", "--input", "play.input", "--fixed-step",
                                 "--screenshot", "last.png", "--screenshot-every", "0.5", "shots", "--stats"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const ProgramOptions& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.input, "play.input");
    EXPECT_TRUE(o.fixedStep);
    EXPECT_EQ(o.screenshot, "last.png");
    EXPECT_DOUBLE_EQ(o.screenshotEvery, 0.5);
    EXPECT_EQ(o.screenshotFolder, "shots");
    EXPECT_TRUE(o.stats);
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.logLevel.has_value());
    EXPECT_EQ(parse({"--log-level", "trace"}).options.logLevel, engine::LogLevel::Trace);
    // Paced is game time too.
    const Parsed paced = parse({"--paced", "--frame-log", "frames.tsv"});
    ASSERT_TRUE(paced.ok) << paced.error;
    // Only --paced was given, so fixedStep being set here comes from the parser's own implication.
    EXPECT_TRUE(paced.options.fixedStep && paced.options.paced);
    EXPECT_EQ(paced.options.frameLog, "frames.tsv");
}

TEST(ProgramOptions, DefaultsLeaveEverythingOff) {
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.ok);
    const ProgramOptions& o = parsed.options;
    EXPECT_FALSE(o.headless || o.fixedStep || o.paced || o.stats || o.help);
    // Not given: the program picks a count (or runs to the script's end).
    EXPECT_EQ(o.frames, -1);
    EXPECT_TRUE(o.input.empty() && o.screenshot.empty());
    // Zero stands for no series. It cannot be confused with a typed interval, since the parser
    // refuses an interval of 0.
    EXPECT_EQ(o.screenshotEvery, 0.0);
}

// Several rows sit just past a limit whose last good value is accepted in the edge test: 1000001
// frames against 1000000, stage 8 against 7, seed 2147483648 against 2147483647.
TEST(ProgramOptions, RefusesMalformedOrMissingValuesNamingTheOption) {
    const struct {
        std::vector<const char*> arguments;
        const char* named;
    } cases[] = {
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "1000001"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--input"}, "--input"},
        {{"--input", ""}, "--input"},
        {{"--screenshot"}, "--screenshot"},
        {{"--screenshot-every", "1"}, "--screenshot-every"},
        {{"--screenshot-every", "0", "shots"}, "--screenshot-every"},
        {{"--screenshot-every", "-2", "shots"}, "--screenshot-every"},
        {{"--screenshot-every", "nan", "shots"}, "--screenshot-every"},
        {{"--screenshot-every", "inf", "shots"}, "--screenshot-every"},
        {{"--screenshot-every", "3601", "shots"}, "--screenshot-every"},
        {{"--screenshot-every", "1", ""}, "--screenshot-every"},
        {{"--stage", "0"}, "--stage"},
        {{"--stage", "8"}, "--stage"},
        {{"--stage"}, "--stage"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "2147483648"}, "--seed"},
        {{"--seed", "seven"}, "--seed"},
        {{"--seed"}, "--seed"},
        {{"--monkey", "1", "60"}, "--monkey"},
        {{"--monkey", "-1", "60", "m.input"}, "--monkey"},
        {{"--monkey", "1", "0", "m.input"}, "--monkey"},
        {{"--monkey", "1", "3601", "m.input"}, "--monkey"},
        {{"--monkey", "1", "60", ""}, "--monkey"},
        {{"--log-level"}, "--log-level"},
        {{"--log-level", "debug"}, "--log-level"},
        {{"--fast"}, "--fast"},
        {{"play.input"}, "play.input"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.ok) << c.named;
        // The message must contain the offending word itself, which for an unknown option or a
        // stray argument is the word as typed.
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    }
}

TEST(ProgramOptions, EdgeValuesAndHelp) {
    EXPECT_EQ(parse({"--frames", "0"}).options.frames, 0);
    // Stage 0 means that none was chosen; typing 0 is refused, so the stages a user can ask for
    // run from 1 to 7.
    EXPECT_EQ(parse({}).options.startStage, 0);
    EXPECT_EQ(parse({"--stage", "1"}).options.startStage, 1);
    EXPECT_EQ(parse({"--stage", "7"}).options.startStage, 7);
    EXPECT_EQ(parse({}).options.seed, -1);
    EXPECT_EQ(parse({"--seed", "0"}).options.seed, 0);
    EXPECT_EQ(parse({"--seed", "2147483647"}).options.seed, 2147483647);
    EXPECT_EQ(parse({"--frames", "1000000"}).options.frames, 1000000);
    EXPECT_DOUBLE_EQ(parse({"--screenshot-every", "3600", "d"}).options.screenshotEvery, 3600.0);
    EXPECT_DOUBLE_EQ(parse({"--screenshot-every", "1e-3", "d"}).options.screenshotEvery, 0.001);
    const ProgramOptions monkey = parse({"--monkey", "2147483647", "0.5", "m.input"}).options;
    EXPECT_EQ(monkey.monkeySeed, 2147483647);
    EXPECT_DOUBLE_EQ(monkey.monkeySeconds, 0.5);
    EXPECT_EQ(monkey.monkeyScript, "m.input");
    EXPECT_EQ(parse({}).options.monkeySeed, -1);
    // The script path is missing, so the seed keeps its default of -1 although 3 was readable: an
    // incomplete --monkey does not leave its seed behind.
    EXPECT_EQ(parse({"--monkey", "3", "60"}).options.monkeySeed, -1);
    // A value that looks like an option is still the value.
    EXPECT_EQ(parse({"--input", "--stats"}).options.input, "--stats");
    // Help ends the parse: what follows is not looked at.
    const Parsed help = parse({"-h", "--bogus"});
    EXPECT_TRUE(help.ok);
    EXPECT_TRUE(help.options.help);
    EXPECT_NE(programUsage("escape").find("--screenshot-every SECONDS DIR"), std::string::npos);
}

}  // namespace
