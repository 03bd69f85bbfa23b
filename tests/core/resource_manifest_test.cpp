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
    std::string error;
    ASSERT_TRUE(engine::parseManifest(engine::formatManifest(entries), &read, &error)) << error;
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, entries[i].path);
        EXPECT_EQ(read[i].size, entries[i].size);
        EXPECT_EQ(read[i].hash, entries[i].hash);
    }
    EXPECT_TRUE(engine::findDamagedResources(dir.string(), read).empty());

    write("title/start.png", picture.substr(0, 4096));  // cut short
    fs::remove(dir / "sound.wav");                       // missing
    write("sheet.plist", "<plist\\>");                   // same size, other bytes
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

TEST(ResourceManifest, MalformedLinesAreRefusedNamingTheLine) {
    for (const char* text : {"12 0123456789abcdef\n", "x 0123456789abcdef a.png\n", "12 0123456789abcde a.png\n",
                             "12 0123456789ABCDEF a.png\n", "-1 0123456789abcdef a.png\n", "12\n"}) {
        std::vector<ManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(engine::parseManifest(std::string("1 0000000000000000 ok.png\n") + text, &entries, &error))
            << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
