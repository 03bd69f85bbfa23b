// Every scene file that does not load says so once, at error level, naming
// the file and why: missing, empty, cut short, not a scene file.
#include "reader_fixtures.h"

using namespace reader_test;

namespace {

class ReaderFileErrors : public ReaderFixture {};

TEST_F(ReaderFileErrors, EachFileThatDoesNotLoadLogsOneErrorNamingIt) {
    const std::vector<std::uint8_t> whole = sw::serialise(document(node("CCNode", {}, {node("CCNode")})));
    writeFile("cut.ccbi",
              std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    writeFile("text.ccbi", {'h', 'e', 'l', 'l', 'o', ' ', 's', 'c', 'e', 'n', 'e'});
    writeFile("empty.ccbi", {});
    writeFile("good.ccbi", whole);
    const struct {
        const char* name;
        std::string named;
        const char* why;
    } cases[] = {
        {"cut", dir + "cut.ccbi", "unreadable at byte"},
        {"text", dir + "text.ccbi", "not a scene file"},
        {"empty", dir + "empty.ccbi", "empty or unreadable"},
        {"missing", "missing.ccbi", "no such file"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(read(c.name), nullptr) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0].rfind("error: ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.named), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.why), std::string::npos) << log.lines[0];
    }
    LogCapture log;
    EXPECT_NE(read("good"), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
