// Log levels: which lines a threshold lets through, to standard error and
// to the sink alike, and how each level's line reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

using engine::LogLevel;

// Checks which log lines pass the threshold and how they read, both on standard error and in the
// sink. The fixture stores the process-wide threshold and sink, installs its own sink and puts
// both back afterwards. Its helper sets a threshold, logs one line and returns what reached
// standard error, while the sink collects the same line in parallel. Tests that log repeatedly
// clear the sink in between.
class LevelSink : public engine::LogSink {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Sets a threshold and a sink for one test, and puts both back after it.
class LogLevelTest : public testing::Test {
protected:
    void SetUp() override {
        _previousThreshold = engine::getLogThreshold();
        _previousSink = engine::getLogSink();
        engine::setLogSink(&sink);
    }
    void TearDown() override {
        // The sink is a member of the fixture, so it has to be uninstalled before the fixture is
        // destroyed.
        engine::setLogSink(_previousSink);
        engine::setLogThreshold(_previousThreshold);
    }

    // What one line at `level` writes to standard error under `threshold`.
    std::string logged(LogLevel threshold, LogLevel level, const std::string& text) {
        engine::setLogThreshold(threshold);
        // Capturing starts before the call, as text written earlier would be missed.
        testing::internal::CaptureStderr();
        // Passing the text as an argument keeps percent signs in it from being read as formats.
        engine::logAt(level, "%s", text.c_str());
        return testing::internal::GetCapturedStderr();
    }

    LevelSink sink;

private:
    LogLevel _previousThreshold = LogLevel::Info;
    engine::LogSink* _previousSink = nullptr;
};

TEST_F(LogLevelTest, ALineIsShownWhenItsLevelIsAtOrAboveTheThreshold) {
    // Most severe first. The same order indexes the rows and columns of `shown`.
    const LogLevel levels[] = {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Trace};
    // shown[threshold][level]
    const bool shown[4][4] = {
        {true, false, false, false},  // error
        {true, true, false, false},   // warning
        {true, true, true, false},    // info
        {true, true, true, true},     // trace
    };
    for (int t = 0; t < 4; ++t) {
        for (int l = 0; l < 4; ++l) {
            sink.lines.clear();
            const std::string out = logged(levels[t], levels[l], "x");
            SCOPED_TRACE(std::string("threshold ") + engine::logLevelName(levels[t]) + ", line " +
                         engine::logLevelName(levels[l]));
            EXPECT_EQ(!out.empty(), shown[t][l]) << out;
            EXPECT_EQ(sink.lines.size(), shown[t][l] ? 1u : 0u);
            // The query must agree with what was really written, so callers can use it to skip
            // costly work.
            EXPECT_EQ(engine::isLogShown(levels[l]), shown[t][l]);
        }
    }
}

TEST_F(LogLevelTest, ErrorsAndWarningsNameTheirLevelAfterThePrefix) {
    struct Case {
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {LogLevel::Error, "engine: error: could not read a.png: truncated\n"},
        {LogLevel::Warning, "engine: warning: could not read a.png: truncated\n"},
        {LogLevel::Info, "engine: could not read a.png: truncated\n"},
        {LogLevel::Trace, "engine: could not read a.png: truncated\n"},
    };
    for (const Case& c : cases) {
        sink.lines.clear();
        EXPECT_EQ(logged(LogLevel::Trace, c.level, "could not read a.png: truncated"), c.line);
        // The sink sees the line without the "engine: " prefix.
        ASSERT_EQ(sink.lines.size(), 1u);
        // The prefix is 8 characters long, and the newline stays.
        EXPECT_EQ(sink.lines[0], std::string(c.line).substr(8));
    }
    // The plain call is info.
    engine::setLogThreshold(LogLevel::Warning);
    testing::internal::CaptureStderr();
    engine::log("hidden");
    engine::logError("shown %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "engine: error: shown 1\n");
}

TEST_F(LogLevelTest, ALongErrorIsCutBeforeTheNewlineWithItsLevelKept) {
    // Fifty characters over the limit, even before the level name is added.
    const std::string out = logged(LogLevel::Info, LogLevel::Error, std::string(engine::kMaxLogLength + 50, 'x'));
    ASSERT_EQ(sink.lines.size(), 1u);
    // The limit counts the level name but not the newline, hence the extra one.
    EXPECT_EQ(sink.lines[0].size(), engine::kMaxLogLength + 1);
    EXPECT_EQ(sink.lines[0].rfind("error: xxx", 0), 0u);
    EXPECT_EQ(out.back(), '\n');
}

TEST(LogLevelNames, NamesReadBackAndOthersAreRefused) {
    for (LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Trace}) {
        EXPECT_EQ(engine::logLevelFromName(engine::logLevelName(level)), level);
    }
    // Names must match exactly: case, abbreviations and a trailing space all matter.
    for (const char* name : {"", "ERROR", "debug", "warn", "info "}) {
        EXPECT_FALSE(engine::logLevelFromName(name).has_value()) << name;
    }
}

}  // namespace
