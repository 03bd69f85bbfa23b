// The end-of-run input summary stays one short line however many keys a
// script or the random-tap tester presses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "InputLog.h"

namespace {

std::string summaryOf(const InputLog& log) {
    char* text = nullptr;
    std::size_t size = 0;
    // The stream sets text and size for good when it is closed, so both are read after fclose. The
    // buffer comes from malloc and is the caller's to free.
    std::FILE* out = open_memstream(&text, &size);
    log.print(out);
    std::fclose(out);
    std::string summary(text, size);
    std::free(text);
    return summary;
}

std::string keyboardLine(const std::string& summary) {
    const auto from = summary.find("input: keyboard:");
    // Without a closing newline the count becomes huge, and substr then stops at the end of the
    // text.
    return from == std::string::npos ? "" : summary.substr(from, summary.find('\n', from) - from);
}

TEST(InputLogSummary, ListsTheFirstKeysAndCountsTheRest) {
    using Key = engine::EventKeyboard::KeyCode;
    struct Case {
        int presses;
        std::string tail;
    };
    // The cases sit on both sides of the listing limit. The last one expects 2000 - 1968 = 32 keys
    // listed, so it has to change along with kListedKeys.
    for (const Case& c :
         {Case{1, "[" + std::to_string(static_cast<int>(Key::KEY_BACK)) + "], released 0"},
          Case{InputLog::kListedKeys, "], released 0"}, Case{InputLog::kListedKeys + 1, ",... 1 more], released 0"},
          Case{2000, ",... 1968 more], released 0"}}) {
        InputLog log;
        for (int i = 0; i < c.presses; ++i) log.notePressed(Key::KEY_BACK);
        const std::string line = keyboardLine(summaryOf(log));
        EXPECT_EQ(line.find("pressed " + std::to_string(c.presses) + " ["), std::string("input: keyboard: ").size())
            << line;
        EXPECT_EQ(line.substr(line.size() - c.tail.size()), c.tail) << line;
        EXPECT_LT(line.size(), 200u) << c.presses << " presses";
    }
}

}  // namespace
