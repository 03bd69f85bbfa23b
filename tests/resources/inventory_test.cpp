// The inventory: every file the game code names, read from the generated
// resource pack the way the game reads it, and compared with what the code
// expects of it (resources/inventory/*.json, written from what the game
// needs, not from the descriptions). Later work extends the lists when it
// finds a name missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFiles.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/SoundDecoder.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Merges the inventory files into one object of five lists. Entries are appended in file order and
// duplicates stay. A top-level key outside the five makes at() throw, so a misspelt section stops
// the test instead of being ignored, and malformed JSON throws from parse.
json inventory() {
    // Each item is a pair starting with a string, which makes nlohmann/json build an object here
    // rather than an array of arrays.
    json merged = {{"scenes", json::array()},
                   {"sheets", json::array()},
                   {"plists", json::array()},
                   {"sounds", json::array()},
                   {"images", json::array()}};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(std::string(RESOURCE_DESCRIPTIONS) + "/inventory")) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so sorting keeps the order of checks the same from
    // run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file);
        const json part = json::parse(in);
        for (auto& [key, list] : part.items()) {
            for (const json& entry : list) merged.at(key).push_back(entry);
        }
    }
    return merged;
}

// "name{01..20}.png" as the descriptions write ranges.
std::vector<std::string> expand(const std::string& name) {
    static const std::regex range(R"(\{([0-9]+)\.\.([0-9]+)\})");
    std::smatch m;
    // A name without a range stands for itself.
    if (!std::regex_search(name, m, range)) return {name};
    std::vector<std::string> out;
    // The first number's width sets the padding: {08..10} gives 08, 09, 10, while {8..10} gives 8,
    // 9, 10. A range that runs backwards gives an empty list, and a second range in the same name
    // is left as written.
    const std::size_t width = m[1].str().size();
    for (int i = std::stoi(m[1].str()); i <= std::stoi(m[2].str()); ++i) {
        std::string number = std::to_string(i);
        if (number.size() < width) number.insert(0, width - number.size(), '0');
        out.push_back(m.prefix().str() + number + m.suffix().str());
    }
    return out;
}

// Each test gets a fresh director and its own merged list. The base SetUp runs first.
class Inventory : public gamefiles::GameDirectorTest {
protected:
    void SetUp() override {
        GameDirectorTest::SetUp();
        list = inventory();
    }

    json list;
};

// A missing key gives an empty list, so an entry leaves out whatever it has no expectation for.
std::vector<std::string> strings(const json& entry, const char* key) {
    std::vector<std::string> out;
    if (entry.contains(key)) {
        for (const json& s : entry.at(key)) out.push_back(s.get<std::string>());
    }
    return out;
}

TEST_F(Inventory, EverySceneFileReadsWithItsMembersCallbacksTimelinesAndTags) {
    // Without this, an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(list.at("scenes").empty());
    for (const json& entry : list.at("scenes")) {
        const std::string file = entry.at("file");
        SCOPED_TRACE(file);
        // Without "register" the list is empty, and readGameFile then registers its full set of
        // class names.
        gamefiles::GameFile read = gamefiles::readGameFile(file, strings(entry, "register"));
        ASSERT_NE(read.root, nullptr) << "the file does not read";
        // The game sets this member itself; a file that binds it stops the game.
        if (read.recording) {
            EXPECT_EQ(read.recording->members.count("mAnimationManager"), 0u);
        }

        for (const std::string& member : strings(entry, "members")) {
            ASSERT_NE(read.recording, nullptr) << "a file with members needs a custom root";
            EXPECT_EQ(read.recording->members.count(member), 1u) << "member " << member;
        }
        const std::set<std::string> timelines = read.timelines();
        for (const std::string& timeline : strings(entry, "timelines")) {
            EXPECT_EQ(timelines.count(timeline), 1u) << "timeline " << timeline;
        }
        // Callback names come from two places: those the root was asked to resolve, and those
        // stored in the timelines' callback keyframes. A name found in either place counts.
        std::set<std::string> callbacks;
        if (read.recording) callbacks = read.recording->selectors;
        for (const std::string& timeline : timelines) {
            for (const auto& [time, name] : read.callbacks(timeline)) callbacks.insert(name);
        }
        for (const std::string& callback : strings(entry, "callbacks")) {
            EXPECT_EQ(callbacks.count(callback), 1u) << "callback " << callback;
        }
        const std::set<int> tags = read.tags();
        for (const json& tag : entry.value("tags", json::array())) {
            EXPECT_EQ(tags.count(tag.get<int>()), 1u) << "tag " << tag;
        }
        // Kept in a named variable because items() refers to the object it was called on; a
        // temporary would be gone before the loop body ran.
        const json endsWith = entry.value("endsWith", json::object());
        for (auto& [timeline, callback] : endsWith.items()) {
            const auto found = read.callbacks(timeline);
            const float end = read.duration(timeline);
            const std::string wanted = callback.get<std::string>();
            // The wanted callback must sit within a thousandth of a second of the end, or later:
            // with a duration of 2.0, a keyframe at 1.9995 passes and one at 1.99 does not. For an
            // unknown timeline duration is -1, but the keyframe list is empty, so the check still
            // fails.
            const bool atEnd = std::any_of(found.begin(), found.end(), [&](const auto& keyframe) {
                return keyframe.second == wanted && keyframe.first >= end - 1e-3f;
            });
            EXPECT_TRUE(atEnd) << timeline << " must end with " << callback;
        }
        for (const std::string& timeline : strings(entry, "noCallback")) {
            EXPECT_TRUE(read.callbacks(timeline).empty()) << timeline << " must not call back";
        }
        read.release();
        // Drops this file's reader and other autoreleased objects before the next file is read.
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(Inventory, EverySheetHoldsEveryFrameNamed) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    for (const json& entry : list.at("sheets")) {
        const std::string file = entry.at("file");
        SCOPED_TRACE(file);
        cache->addSpriteFramesWithFile(file);
        for (const json& name : entry.at("frames")) {
            // Frames may be written as ranges; each expanded name is looked up separately, so a
            // failure names the exact frame.
            for (const std::string& frame : expand(name.get<std::string>())) {
                EXPECT_NE(cache->getSpriteFrameByName(frame), nullptr) << "frame " << frame;
            }
        }
    }
}

TEST_F(Inventory, EveryPropertyListHoldsEveryKeyNamed) {
    auto* files = engine::FileUtils::getInstance();
    for (const json& entry : list.at("plists")) {
        const std::string file = entry.at("file");
        SCOPED_TRACE(file);
        ASSERT_TRUE(files->isFileExist(file));
        const engine::ValueMap root = files->getValueMapFromFile(file);
        ASSERT_FALSE(root.empty()) << "the list does not read as a dictionary";
        for (const json& key : entry.at("keys")) {
            for (const std::string& path : expand(key.get<std::string>())) {
                // Walks a slash-separated path through nested dictionaries. For "a/b", the first
                // pass finds "a" and moves start to 2, and the second finds no further slash,
                // looks up "b" and stops with found set. The pointers refer into root, which must
                // stay alive and unchanged during the walk.
                const engine::ValueMap* map = &root;
                const engine::Value* found = nullptr;
                std::size_t start = 0;
                while (map != nullptr) {
                    const std::size_t slash = path.find('/', start);
                    auto it =
                        map->find(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                    if (it == map->end()) {
                        found = nullptr;
                        break;
                    }
                    found = &it->second;
                    if (slash == std::string::npos) break;
                    start = slash + 1;
                    // More path remains here, so the value has to be a dictionary. If it is not,
                    // found is cleared, because reaching the parent does not count as finding the
                    // key.
                    map = found->getType() == engine::Value::Type::MAP ? &found->asValueMap() : nullptr;
                    if (map == nullptr) found = nullptr;
                }
                EXPECT_NE(found, nullptr) << "key " << path;
            }
        }
    }
}

TEST_F(Inventory, EverySoundDecodesThroughTheEnginesAudioPath) {
    auto* files = engine::FileUtils::getInstance();
    for (const json& name : list.at("sounds")) {
        SCOPED_TRACE(name.get<std::string>());
        engine::DecodedSound sound;
        std::string error;
        // The decoder's own message is printed on failure. The frame count is checked as well, so
        // a file that decodes to no audio fails too.
        ASSERT_TRUE(engine::SoundDecoder::decode(files->fullPathForFilename(name.get<std::string>()), &sound, &error))
            << error;
        EXPECT_GT(sound.frames(), 0u);
    }
}

TEST_F(Inventory, EveryImageDecodes) {
    auto* files = engine::FileUtils::getInstance();
    for (const json& name : list.at("images")) {
        SCOPED_TRACE(name.get<std::string>());
        auto* image = new engine::Image();
        // EXPECT rather than ASSERT, so the image is released and the remaining images are still
        // tried after a failure.
        EXPECT_TRUE(image->initWithImageFile(files->fullPathForFilename(name.get<std::string>())));
        image->release();
    }
}

}  // namespace
