// Every scene file that does not load says so once, at error level, naming
// the file and why: missing, empty, cut short, not a scene file. And tells
// whoever listens for them, once a file, so that a program can stop on a
// broken install.
#include "engine/core/BrokenInstall.h"
#include "reader_fixtures.h"

using namespace reader_test;

namespace {

// What the listener heard: "FILE: WHY" a report.
std::vector<std::string> g_heard;

// Only scene files are read here: a report of another kind is heard as such.
void hear(engine::InstallFile kind, const std::string& file, const std::string& why) {
    g_heard.push_back((kind == engine::InstallFile::SceneFile ? "" : "not a scene file: ") + file + ": " + why);
}

class ReaderFileErrors : public ReaderFixture {
protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        g_heard.clear();
        engine::setBrokenInstallListener(hear);
    }
    void TearDown() override {
        engine::setBrokenInstallListener(nullptr);
        ReaderFixture::TearDown();
    }
};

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
        g_heard.clear();
        EXPECT_EQ(read(c.name), nullptr) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0].rfind("error: ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.named), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.why), std::string::npos) << log.lines[0];
        ASSERT_EQ(g_heard.size(), 1u) << c.name;
        EXPECT_EQ(g_heard[0].rfind(c.named + ": " + c.why, 0), 0u) << g_heard[0];
    }
    LogCapture log;
    g_heard.clear();
    EXPECT_NE(read("good"), nullptr);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(g_heard.empty());
}

// An embedded file that cannot be read leaves a hole in the document that
// embeds it, which is still read: the listener hears the embedded file.
TEST_F(ReaderFileErrors, AnEmbeddedFileThatCannotBeReadIsHeardByItsName) {
    const std::vector<std::uint8_t> whole = sw::serialise(document(node("CCNode", {}, {node("CCNode")})));
    writeFile("cut.ccbi",
              std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    writeDocument("outer.ccbi", document(node("CCNode", {}, {embed("gone.ccbi"), embed("cut.ccbi")})));
    writeDocument("self.ccbi", document(node("CCNode", {}, {embed("self.ccbi")})));
    EXPECT_NE(read("outer"), nullptr);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0], "gone.ccbi: missing or empty");
    EXPECT_EQ(g_heard[1].rfind(dir + "cut.ccbi: unreadable at byte", 0), 0u) << g_heard[1];
    g_heard.clear();
    EXPECT_NE(read("self"), nullptr);
    EXPECT_EQ(g_heard, std::vector<std::string>{dir + "self.ccbi: embeds itself"});
}

}  // namespace
