// The resource manifest: its lines read back, malformed ones are refused,
// and a folder checked against it names each file missing, cut or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ResourceManifest.h"

namespace {

namespace fs = std::filesystem;
using engine::ManifestEntry;

class ManifestFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/manifest_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    ManifestEntry entryFor(const std::string& name) {
        ManifestEntry entry;
        entry.path = name;
        EXPECT_TRUE(engine::hashResourceFile((dir / name).string(), &entry.size, &entry.hash));
        return entry;
    }
    fs::path dir;
};

TEST_F(ManifestFolder, NamesEachFileMissingCutOrDamaged) {
    const std::string picture(5000, 'p');
    write("title/start.png", picture);
    write("scene one.ccbi", "scene bytes");
    write("sound.wav", "RIFF....WAVE");
    write("sheet.plist", "<plist/>");
    std::vector<ManifestEntry> entries;
    for (const char* name : {"scene one.ccbi", "sheet.plist", "sound.wav", "title/start.png"}) {
        entries.push_back(entryFor(name));
    }
    // The manifest as written reads back the same.
    std::vector<ManifestEntry> read;
    std::vector<std::string> refused;
    ASSERT_TRUE(engine::parseManifest(engine::formatManifest(entries), &read, &refused)) << refused[0];
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, entries[i].path);
        EXPECT_EQ(read[i].size, entries[i].size);
        EXPECT_EQ(read[i].hash, entries[i].hash);
    }
    EXPECT_TRUE(engine::findDamagedResources(dir.string(), read).empty());

    write("title/start.png", picture.substr(0, 4096));  // cut short
    fs::remove(dir / "sound.wav");                      // missing
    write("sheet.plist", "<plist\\>");                  // same size, other bytes
    const std::vector<std::string> problems = engine::findDamagedResources(dir.string(), read);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "sheet.plist: damaged (its bytes differ from the manifest's hash)");
    EXPECT_EQ(problems[1], "sound.wav: missing");
    EXPECT_EQ(problems[2], "title/start.png: 4096 bytes where the manifest has 5000");
    // Split in two, each file is named once: by the sizes or by the hashes.
    EXPECT_EQ(engine::findDamagedResources(dir.string(), read, engine::ManifestCheck::Sizes),
              (std::vector<std::string>{problems[1], problems[2]}));
    EXPECT_EQ(engine::findDamagedResources(dir.string(), read, engine::ManifestCheck::Hashes),
              (std::vector<std::string>{problems[0]}));
}

// A bad line is named, with what would disturb a terminal escaped, and
// only that line is skipped: the files the other lines list are still
// checked. A path that would lead out of the folder is never looked at.
TEST(ResourceManifest, EachBadLineIsRefusedAloneAndNamed) {
    using namespace std::string_literals;
    const struct {
        std::string line;
        const char* why;
        std::string shown;  // how the line appears in the text, when it matters
    } cases[] = {
        {"12 0123456789abcdef", "is not SIZE HASH PATH", ""},
        {"x 0123456789abcdef a.png", "is not SIZE HASH PATH", ""},
        {"12 0123456789abcde a.png", "is not SIZE HASH PATH", ""},
        {"12 0123456789ABCDEF a.png", "is not SIZE HASH PATH", ""},
        {"-1 0123456789abcdef a.png", "is not SIZE HASH PATH", ""},
        {"99999999999999999999999 0123456789abcdef a.png", "is not SIZE HASH PATH", ""},
        {"12", "is not SIZE HASH PATH", ""},
        {"12 0123456789abcdef /etc/hostname", "leads out of the folder", "/etc/hostname"},
        {"12 0123456789abcdef ../escape.png", "leads out of the folder", ""},
        {"12 0123456789abcdef a/../../escape.png", "leads out of the folder", ""},
        {"12 0123456789abcdef title/..", "leads out of the folder", ""},
        {"12 0123456789abcdef a\x1b[2Jb.png", "holds a control byte", "a\\x1b[2Jb.png"},
        {"12 0123456789abcdef a.png\r", "holds a control byte", "a.png\\x0d"},
        {"12 0123456789abcdef a\0b.png"s, "holds a control byte", "a\\x00b.png"},
        {"\x1b]0;title\x07 0123456789abcdef a.png", "is not SIZE HASH PATH", "\\x1b]0;title\\x07"},
    };
    for (const auto& c : cases) {
        std::vector<ManifestEntry> entries;
        std::vector<std::string> refused;
        EXPECT_FALSE(engine::parseManifest("1 0000000000000000 ok.png\n" + c.line + "\n2 0000000000000001 next.png\n",
                                           &entries, &refused))
            << c.line;
        ASSERT_EQ(refused.size(), 1u) << c.line;
        EXPECT_EQ(refused[0].rfind("line 2: "s + c.why + ": ", 0), 0u) << refused[0];
        EXPECT_NE(refused[0].find(c.shown), std::string::npos) << refused[0];
        for (const char byte : refused[0]) EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << refused[0];
        ASSERT_EQ(entries.size(), 2u) << c.line;
        EXPECT_EQ(entries[0].path, "ok.png");
        EXPECT_EQ(entries[1].path, "next.png");
        EXPECT_EQ(entries[1].size, 2u);
    }
    // Dots inside a name, and names with spaces, stay in the folder.
    std::vector<ManifestEntry> entries;
    std::vector<std::string> refused;
    EXPECT_TRUE(engine::parseManifest("3 0000000000000000 a..b/..c/d.. e.png\n", &entries, &refused));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "a..b/..c/d.. e.png");
}

}  // namespace
