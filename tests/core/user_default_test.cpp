// The user-defaults store: boolean and integer values across reopening, the
// save file on disk and what happens to a damaged one, carrying values over
// from the legacy XML file, and saves surviving a process killed at any
// moment.
#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/PropertyList.h"
#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/UserDefaultStoreLinux.h"

using namespace engine;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class SaveFolder {
public:
    SaveFolder() {
        std::string pattern = (fs::temp_directory_path() / "userdefault-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern + "/";
    }
    ~SaveFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

using testing_support::ScopedEnv;

class LogText : public LogSink {
public:
    LogText() : _previous(getLogSink()) { setLogSink(this); }
    ~LogText() override { setLogSink(_previous); }
    void logLine(const std::string& line) override { text += line; }
    bool contains(const std::string& part) const { return text.find(part) != std::string::npos; }
    std::string text;

private:
    LogSink* _previous;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The save file and its synced copy, as a finished write leaves them.
const std::vector<std::string> kBothFiles = {
    UserDefaultStoreLinux::kFileName,
    std::string(UserDefaultStoreLinux::kFileName) + UserDefaultStoreLinux::kSyncedCopySuffix};

// The names set aside as unreadable.
std::vector<std::string> setAside(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : filesIn(folder)) {
        if (name.find(".unreadable-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// The save file parsed on its own, as the next run of the program would.
ValueMap savedValues(const std::string& path) {
    const std::string bytes = readFile(path);
    Value root;
    std::string error;
    EXPECT_TRUE(PropertyList::parse(bytes.data(), bytes.size(), &root, &error)) << error;
    return root.getType() == Value::Type::MAP ? root.asValueMap() : ValueMap();
}

// Each test gets its own save folder and legacy file, and a fresh store.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::destroyInstance();
        UserDefault::setStoreFactory(nullptr);
        UserDefaultStoreLinux::setSaveDirectory(saves());
        UserDefault::setLegacyFilePath(legacy());
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        UserDefault::setStoreFactory(nullptr);
        UserDefaultStoreLinux::setSaveDirectory("");
        UserDefault::setLegacyFilePath("");
    }

    std::string saves() const { return folder.path() + "saves/"; }
    std::string saveFile() const { return saves() + UserDefaultStoreLinux::kFileName; }
    std::string legacy() const { return folder.path() + "UserDefault.xml"; }

    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    SaveFolder folder;
};

// ------------------------------------------------------- values and types --

TEST_F(UserDefaultTest, BooleansAndIntegersReadBothWaysBeforeAndAfterReopening) {
    struct Case {
        bool asBoolean;
        int value;
        bool expectBool;
        int expectInt;
    };
    const Case cases[] = {
        {true, 1, true, 1},
        {true, 0, false, 0},
        {false, 0, false, 0},
        {false, 1, true, 1},
        {false, 7, true, 7},
        {false, -3, true, -3},
        {false, INT_MAX, true, INT_MAX},
        {false, INT_MIN, true, INT_MIN},
    };
    UserDefault* store = UserDefault::getInstance();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "key" + std::to_string(i);
        if (cases[i].asBoolean) {
            store->setBoolForKey(key.c_str(), cases[i].value != 0);
        } else {
            store->setIntegerForKey(key.c_str(), cases[i].value);
        }
    }
    ASSERT_TRUE(store->flush());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE("case " + std::to_string(i) + (pass == 0 ? " in memory" : " after reopening"));
            const std::string key = "key" + std::to_string(i);
            EXPECT_EQ(store->getBoolForKey(key.c_str(), !cases[i].expectBool), cases[i].expectBool);
            EXPECT_EQ(store->getIntegerForKey(key.c_str(), 12345), cases[i].expectInt);
        }
        store = reopen();
    }
}

TEST_F(UserDefaultTest, TextsKeepEveryByteAndNumbersReadAsTheirDigits) {
    const std::vector<std::string> texts = {"0a1b2c3d4e5f6071",    "", "a<b&c>\"'", "日本語", "line\nbreak\ttab",
                                            std::string(5000, 'x')};
    UserDefault* store = UserDefault::getInstance();
    for (std::size_t i = 0; i < texts.size(); ++i)
        store->setStringForKey(("text" + std::to_string(i)).c_str(), texts[i]);
    store->setIntegerForKey("number", -12);
    store->setBoolForKey("flag", true);
    ASSERT_TRUE(store->flush());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after reopening");
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(store->getStringForKey(("text" + std::to_string(i)).c_str(), "default"), texts[i]);
        }
        EXPECT_EQ(store->getStringForKey("number"), "-12");
        EXPECT_EQ(store->getStringForKey("flag"), "1");
        EXPECT_EQ(store->getStringForKey("never", "default"), "default");
        EXPECT_EQ(store->getStringForKey(nullptr, "default"), "default");
        store = reopen();
    }
    store->setStringForKey(nullptr, "lost");
    EXPECT_EQ(savedValues(saveFile()).size(), texts.size() + 2);
}

TEST_F(UserDefaultTest, MissingAndNullKeysGiveTheDefaultAndNullKeysWriteNothing) {
    UserDefault* store = UserDefault::getInstance();
    EXPECT_FALSE(store->getBoolForKey("never"));
    EXPECT_TRUE(store->getBoolForKey("never", true));
    EXPECT_EQ(store->getIntegerForKey("never", -9), -9);

    EXPECT_TRUE(store->getBoolForKey(nullptr, true));
    EXPECT_EQ(store->getIntegerForKey(nullptr, 4), 4);
    store->setBoolForKey(nullptr, true);
    store->setIntegerForKey(nullptr, 5);
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(fs::exists(saveFile()));
}

TEST_F(UserDefaultTest, FlushWritesAPropertyListThatTheNextRunReads) {
    UserDefault* store = UserDefault::getInstance();
    const std::vector<std::string> keys = {"GameStageKey", "a<b&c>", " ", "日本語", "", "tab\tkey"};
    for (std::size_t i = 0; i < keys.size(); ++i) store->setIntegerForKey(keys[i].c_str(), static_cast<int>(i) + 10);
    store->setBoolForKey("Cleared", true);
    ASSERT_TRUE(store->flush());

    const ValueMap saved = savedValues(saveFile());
    EXPECT_EQ(saved.size(), keys.size() + 1);
    EXPECT_EQ(filesIn(saves()), kBothFiles);
    EXPECT_EQ(readFile(saveFile() + UserDefaultStoreLinux::kSyncedCopySuffix), readFile(saveFile()));

    store = reopen();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->getIntegerForKey(keys[i].c_str(), -1), static_cast<int>(i) + 10) << "key '" << keys[i] << "'";
    }
    EXPECT_TRUE(store->getBoolForKey("Cleared"));
}

TEST_F(UserDefaultTest, ValuesSetWithoutAFlushSurviveTheInstanceGoingAway) {
    UserDefault::getInstance()->setIntegerForKey("late", 8);
    EXPECT_EQ(reopen()->getIntegerForKey("late", 0), 8);
}

TEST_F(UserDefaultTest, TextStoredByHandReadsAsThePlatformReadsText) {
    fs::create_directories(saves());
    writeFile(saveFile(),
              "<plist><dict>"
              "<key>yes</key><string> +00Yes</string>"
              "<key>zero</key><string>0</string>"
              "<key>big</key><string>99999999999</string>"
              "<key>neg</key><string>  -42abc</string>"
              "<key>real</key><real>2.9</real>"
              "<key>list</key><array/>"
              "</dict></plist>");
    UserDefault* store = UserDefault::getInstance();
    EXPECT_TRUE(store->getBoolForKey("yes"));
    EXPECT_FALSE(store->getBoolForKey("zero", true));
    EXPECT_EQ(store->getIntegerForKey("big", 0), INT_MAX);
    EXPECT_EQ(store->getIntegerForKey("neg", 0), -42);
    EXPECT_EQ(store->getIntegerForKey("real", 0), 2);
    EXPECT_TRUE(store->getBoolForKey("real"));
    EXPECT_EQ(store->getIntegerForKey("list", 6), 6);
    EXPECT_TRUE(store->getBoolForKey("list", true));

    // Entries of other types are kept when the file is written again.
    store->setIntegerForKey("new", 1);
    ASSERT_TRUE(store->flush());
    const ValueMap saved = savedValues(saveFile());
    EXPECT_EQ(saved.at("neg").asString(), "  -42abc");
    EXPECT_EQ(saved.at("list").getType(), Value::Type::VECTOR);
}

// Every value that a save holds goes back with its own type when the game
// writes the save again, the types the game never reads among them, and
// reads as before.
TEST_F(UserDefaultTest, WritingASaveBackKeepsEveryValueWithItsType) {
    fs::create_directories(saves());
    writeFile(saveFile(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Cleared</key><true/>
	<key>Lost</key><false/>
	<key>GameStageKey</key><integer>3</integer>
	<key>Name</key><string>日本 &amp; é</string>
	<key>Ratio</key><real>0.25</real>
	<key>Blob</key><data>AAEC/w==</data>
	<key>When</key><date>2024-01-02T03:04:05Z</date>
	<key>Nested</key><dict><key>list</key><array><true/><data></data><date>1999-12-31T23:59:59Z</date></array></dict>
	<key>Empty</key><array/>
</dict>
</plist>
)");
    ValueMap expected = {
        {"Cleared", Value(true)},
        {"Lost", Value(false)},
        {"GameStageKey", Value(3)},
        {"Name", Value("日本 & é")},
        {"Ratio", Value(0.25)},
        {"Blob", Value::makeData("\x00\x01\x02\xFF"s)},
        {"When", Value::makeDate("2024-01-02T03:04:05Z")},
        {"Nested", Value(ValueMap{{"list", Value(ValueVector{Value(true), Value::makeData(""),
                                                             Value::makeDate("1999-12-31T23:59:59Z")})}})},
        {"Empty", Value(ValueVector())},
    };
    LogText logs;
    UserDefault* store = UserDefault::getInstance();
    EXPECT_TRUE(store->getBoolForKey("Cleared"));
    EXPECT_EQ(store->getIntegerForKey("Cleared", 0), 1);
    EXPECT_EQ(store->getStringForKey("Cleared"), "1");
    EXPECT_FALSE(store->getBoolForKey("Lost", true));
    EXPECT_EQ(store->getIntegerForKey("Blob", 7), 7);
    EXPECT_EQ(store->getStringForKey("When", "none"), "none");
    EXPECT_TRUE(store->getBoolForKey("When", true));

    store->setIntegerForKey("GameStageKey", 4);
    ASSERT_TRUE(store->flush());
    expected["GameStageKey"] = Value(4);
    EXPECT_EQ(savedValues(saveFile()), expected);

    // And again from what was written, as the next run does.
    store = reopen();
    store->setBoolForKey("Found", true);
    ASSERT_TRUE(store->flush());
    expected["Found"] = Value(true);
    EXPECT_EQ(savedValues(saveFile()), expected);
    EXPECT_TRUE(logs.text.empty()) << logs.text;
}

// A text that no property list can hold is refused with a line; the save
// on disk stays whole and readable.
TEST_F(UserDefaultTest, TextWithANulByteIsNotWrittenAndTheSaveOnDiskStays) {
    LogText logs;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("GameStageKey", 3);
    ASSERT_TRUE(store->flush());
    store->setStringForKey("Name", "a\0b"s);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(logs.contains("NUL byte")) << logs.text;
    EXPECT_EQ(savedValues(saveFile()), (ValueMap{{"GameStageKey", Value(3)}}));
}

// One value the reader cannot take must not cost the save: reals and dates
// read as the common readers read them, integers beyond 32 bits are kept as
// written, and what still cannot be read costs its own entry alone, with a
// line, the file as it was kept aside for a person.
TEST_F(UserDefaultTest, AnOddValueCostsOnlyItsOwnEntry) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* element;
        std::optional<Value> read;  // nullopt: the entry is left out
        const char* writtenBack;    // the element as written back, when read
    };
    const std::vector<Case> cases = {
        {"<real>1e400</real>", Value(infinity), "<real>+infinity</real>"},
        {"<real>-1e400</real>", Value(-infinity), "<real>-infinity</real>"},
        {"<real>1e-400</real>", Value(0.0), "<real>0</real>"},
        {"<real>-1e-400</real>", Value(-0.0), "<real>-0</real>"},
        {"<date>2024-01-02T10:00:00.5Z</date>", Value::makeDate("2024-01-02T10:00:00.5Z"),
         "<date>2024-01-02T10:00:00.5Z</date>"},
        {"<integer>4294967296</integer>", Value::makeWideInteger("4294967296"), "<integer>4294967296</integer>"},
        {"<integer>+0099999999999</integer>", Value::makeWideInteger("99999999999"), "<integer>99999999999</integer>"},
        {"<integer>-123456789012345678901234567890</integer>",
         Value::makeWideInteger("-123456789012345678901234567890"),
         "<integer>-123456789012345678901234567890</integer>"},
        {"<real>0x10</real>", std::nullopt, nullptr},
        {"<real>1,5</real>", std::nullopt, nullptr},
        {"<integer>12abc</integer>", std::nullopt, nullptr},
        {"<date>2024-01-02T10:00:00.Z</date>", std::nullopt, nullptr},
        {"<date>yesterday</date>", std::nullopt, nullptr},
        {"<data>!!!!</data>", std::nullopt, nullptr},
        {"<true>yes</true>", std::nullopt, nullptr},
        {"<integer><b/></integer>", std::nullopt, nullptr},
        {"<colour>red</colour>", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        fs::remove_all(saves());
        fs::create_directories(saves());
        const std::string bytes =
            std::string("<plist><dict><key>GameStageKey</key><integer>3</integer><key>Odd</key>") + c.element +
            "<key>Nested</key><array><integer>1</integer>" + c.element +
            "<true/></array><key>Zed</key><string>z</string></dict></plist>";
        writeFile(saveFile(), bytes);
        LogText logs;
        {
            UserDefaultStoreLinux store(saves());
            const ValueMap& values = store.values();
            EXPECT_EQ(values.at("GameStageKey"), Value(3));
            EXPECT_EQ(values.at("Zed"), Value("z"));
            ValueVector nested{Value(1)};
            if (c.read) nested.push_back(*c.read);
            nested.push_back(Value(true));
            EXPECT_EQ(values.at("Nested"), Value(nested));
            EXPECT_FALSE(logs.contains("moved aside")) << logs.text;
            if (c.read) {
                ASSERT_EQ(values.count("Odd"), 1u);
                EXPECT_EQ(values.at("Odd"), *c.read);
                // The sign of a zero, which == does not tell.
                if (c.read->getType() == Value::Type::DOUBLE) {
                    EXPECT_EQ(std::signbit(values.at("Odd").asDouble()), std::signbit(c.read->asDouble()));
                }
                EXPECT_TRUE(logs.text.empty()) << logs.text;
                EXPECT_TRUE(setAside(saves()).empty());
            } else {
                EXPECT_EQ(values.count("Odd"), 0u);
                for (const std::string entry : {"entry \"Odd\": ", "entry \"Nested\", element 1: "}) {
                    EXPECT_TRUE(logs.contains("save file " + saveFile() + ": " + entry)) << logs.text;
                }
                EXPECT_TRUE(logs.contains("; left out, the rest is read (the file as it was is kept as " + saveFile() +
                                          ".unreadable-"))
                    << logs.text;
                EXPECT_EQ(std::count(logs.text.begin(), logs.text.end(), '\n'), 2) << logs.text;
                const std::vector<std::string> aside = setAside(saves());
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_EQ(readFile(saves() + aside[0]), bytes);
            }
            store.set("GameStageKey", Value(4));
            ASSERT_TRUE(store.flush());
        }
        const std::string written = readFile(saveFile());
        EXPECT_NE(written.find("<integer>4</integer>"), std::string::npos) << written;
        if (c.writtenBack != nullptr) {
            EXPECT_NE(written.find(std::string("<key>Odd</key>\n\t") + c.writtenBack), std::string::npos) << written;
        }
    }
}

// Read as a number, an integer beyond 32 bits gives its low 32 bits, as it
// always has; it is written back whole.
TEST_F(UserDefaultTest, IntegerTooWideForAnIntCostsNoOtherValue) {
    fs::create_directories(saves());
    writeFile(saveFile(),
              "<plist><dict><key>GameStageKey</key><integer>3</integer>"
              "<key>wide</key><integer>99999999999</integer></dict></plist>");
    LogText logs;
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 3);
    EXPECT_EQ(store->getIntegerForKey("wide", 0), 1215752191);  // its low 32 bits
    EXPECT_FALSE(logs.contains("moved aside")) << logs.text;
    EXPECT_TRUE(setAside(saves()).empty());
    store->setIntegerForKey("GameStageKey", 4);
    ASSERT_TRUE(store->flush());
    EXPECT_NE(readFile(saveFile()).find("<integer>99999999999</integer>"), std::string::npos);
}

// A save file that is a link is written through it: the link stays and its
// target, in the same folder or another, gets the save; the target's folder
// is held as the save folder is. A link that cannot be followed is named and
// nothing is written anywhere.
TEST_F(UserDefaultTest, ASaveFileThatIsALinkIsWrittenThroughIt) {
    const std::string elsewhere = folder.path() + "elsewhere/";
    const std::string copyName =
        std::string(UserDefaultStoreLinux::kFileName) + UserDefaultStoreLinux::kSyncedCopySuffix;
    struct Case {
        const char* name;
        std::string link;    // what the save file links to
        std::string target;  // the file that gets the save
    };
    const std::vector<Case> cases = {
        {"same folder", "real.plist", saves() + "real.plist"},
        {"relative, another folder", "../elsewhere/real.plist", elsewhere + "real.plist"},
        {"absolute", elsewhere + "real.plist", elsewhere + "real.plist"},
        {"a chain", "hop.plist", elsewhere + "real.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(saves());
        fs::remove_all(elsewhere);
        fs::create_directories(saves());
        fs::create_directories(elsewhere);
        if (std::string(c.name) == "a chain") fs::create_symlink("../elsewhere/real.plist", saves() + "hop.plist");
        fs::create_symlink(c.link, saveFile());
        writeFile(c.target, "<plist><dict><key>GameStageKey</key><integer>3</integer></dict></plist>");
        LogText logs;
        {
            UserDefaultStoreLinux store(saves());
            ASSERT_NE(store.find("GameStageKey"), nullptr);
            EXPECT_EQ(store.find("GameStageKey")->asInt(), 3);
            store.set("GameStageKey", Value(4));
            ASSERT_TRUE(store.flush());
            store.set("GameStageKey", Value(5));
            ASSERT_TRUE(store.flush());
            // Another holder of the target's folder would be refused.
            const int other = open(fs::path(c.target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(other, 0);
            EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB) != 0,
                      fs::path(c.target).parent_path() != fs::path(saves()).parent_path());
            close(other);
        }
        EXPECT_TRUE(fs::is_symlink(saveFile()));
        EXPECT_EQ(fs::read_symlink(saveFile()), c.link);
        EXPECT_EQ(savedValues(c.target).at("GameStageKey").asInt(), 5);
        EXPECT_EQ(savedValues(saves() + copyName).at("GameStageKey").asInt(), 5);
        EXPECT_TRUE(logs.text.empty()) << logs.text;
        // Nothing else was left in either folder.
        for (const std::string& where : {saves(), elsewhere}) {
            for (const std::string& name : filesIn(where)) {
                EXPECT_EQ(name.find("partial-write"), std::string::npos) << where << name;
            }
        }
    }

    // A loop, and a link into a folder that is not there.
    for (const std::string& link : {std::string(UserDefaultStoreLinux::kFileName), std::string("../gone/real.plist")}) {
        SCOPED_TRACE(link);
        fs::remove_all(saves());
        fs::create_directories(saves());
        fs::create_symlink(link, saveFile());
        LogText logs;
        {
            UserDefaultStoreLinux store(saves());
            store.set("GameStageKey", Value(4));
            EXPECT_FALSE(store.flush());
        }
        EXPECT_TRUE(logs.contains("save file " + saveFile() + ": ")) << logs.text;
        EXPECT_EQ(fs::read_symlink(saveFile()), link);
        EXPECT_EQ(filesIn(saves()), std::vector<std::string>{UserDefaultStoreLinux::kFileName});
    }
}

// ------------------------------------------------------ the file on disk --

TEST_F(UserDefaultTest, UnreadableSaveFileIsMovedAsideWithALogLineNotOverwritten) {
    const std::string cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>GameStageKey</key><integer>3</integer>",  // cut short
        "<plist><array><integer>3</integer></array></plist>",        // no dictionary
        "<plist><dict><key>a</key><integer>1</integer>\0</dict></plist>"s,
        // A version that could not be written back as it came.
        "<plist version=\"2.0\"><dict><key>GameStageKey</key><integer>3</integer></dict></plist>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE("file: " + bytes);
        fs::remove_all(saves());
        fs::create_directories(saves());
        writeFile(saveFile(), bytes);

        LogText logs;
        UserDefault* store = reopen();
        EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 1);
        EXPECT_TRUE(logs.contains("moved aside")) << logs.text;
        store->setIntegerForKey("GameStageKey", 2);
        ASSERT_TRUE(store->flush());

        std::vector<std::string> names = filesIn(saves());
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), kBothFiles);
        EXPECT_EQ(names[2].rfind(std::string(UserDefaultStoreLinux::kFileName) + ".unreadable-", 0), 0u);
        EXPECT_EQ(readFile(saves() + names[2]), bytes);
        EXPECT_EQ(savedValues(saveFile()).at("GameStageKey").asInt(), 2);
    }
}

TEST_F(UserDefaultTest, SaveFileThatCannotBeOpenedIsNeverWrittenOver) {
    // A folder where the file belongs cannot be read as a file (and, being
    // root, the tests cannot take away a file's read permission).
    fs::create_directories(saveFile() + "/inside");
    LogText logs;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("k", 1);
    EXPECT_EQ(store->getIntegerForKey("k", 0), 1);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(logs.contains("cannot be read")) << logs.text;
    EXPECT_TRUE(fs::is_directory(saveFile() + "/inside"));
}

TEST_F(UserDefaultTest, OnlyOurTemporaryFilesThatNoWriterHoldsAreRemovedWhenTheStoreLoads) {
    fs::create_directories(saves());
    const std::string base = UserDefaultStoreLinux::kFileName;
    writeFile(saves() + base + ".partial-write-a1B2c3", "left by a write that was cut short");
    // Another program sharing the folder is writing: its writer holds a lock
    // on its temporary file until the rename.
    const std::string inFlight = saves() + base + ".partial-write-Zz9Yy8";
    writeFile(inFlight, "being written");
    const int writer = open(inFlight.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    // A person's files, whatever they look like.
    std::vector<std::string> kept = {base + ".backup", base + ".a1B2c3", base + ".partial-write-a1B2",
                                     base + ".partial-write-a1B2c3.old", "other.partial-write-a1B2c3"};
    for (const std::string& name : kept) writeFile(saves() + name, "not ours");

    UserDefault::getInstance()->getBoolForKey("any");
    close(writer);
    kept.push_back(base + ".partial-write-Zz9Yy8");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(filesIn(saves()), kept);
}

// A power cut can leave the file's new name on bytes that never reached the
// disk; the copy, replaced only by synced files, then holds the last save.
TEST_F(UserDefaultTest, ASaveFileLostToAPowerCutIsReadFromItsSyncedCopy) {
    const std::string copyFile = saveFile() + UserDefaultStoreLinux::kSyncedCopySuffix;
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"empty", [&] { writeFile(saveFile(), ""); }},
        {"zeros", [&] { writeFile(saveFile(), std::string(300, '\0')); }},
        {"cut short", [&] { writeFile(saveFile(), readFile(saveFile()).substr(0, 100)); }},
        {"missing", [&] { fs::remove(saveFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(saves());
        {
            UserDefaultStoreLinux store(saves());
            store.set("GameStageKey", Value(3));
            ASSERT_TRUE(store.flush());
        }
        c.damage();
        LogText logs;
        {
            UserDefaultStoreLinux store(saves());
            ASSERT_NE(store.find("GameStageKey"), nullptr);
            EXPECT_EQ(store.find("GameStageKey")->asInt(), 3);
            EXPECT_TRUE(logs.contains("read from its synced copy")) << logs.text;
            store.set("GameStageKey", Value(4));
            ASSERT_TRUE(store.flush());
        }
        EXPECT_EQ(savedValues(saveFile()).at("GameStageKey").asInt(), 4);
        EXPECT_EQ(savedValues(copyFile).at("GameStageKey").asInt(), 4);
        // The damaged file is kept for a person to look at.
        EXPECT_EQ(setAside(saves()).size(), std::string(c.name) == "missing" ? 0u : 1u);
    }
}

// A save that an older program wrote, or that the last run wrote and died
// before syncing, has no copy yet: it may be the only save on the disk, so
// the first write after it waits until it is copied.
TEST_F(UserDefaultTest, ASaveWithoutItsCopyIsCopiedBeforeAnythingReplacesIt) {
    const std::string copyFile = saveFile() + UserDefaultStoreLinux::kSyncedCopySuffix;
    for (const bool staleCopy : {false, true}) {
        SCOPED_TRACE(staleCopy ? "an older copy" : "no copy");
        fs::remove_all(saves());
        fs::create_directories(saves());
        writeFile(saveFile(), "<plist><dict><key>GameStageKey</key><integer>5</integer></dict></plist>");
        if (staleCopy) writeFile(copyFile, "<plist><dict><key>GameStageKey</key><integer>4</integer></dict></plist>");
        UserDefaultStoreLinux store(saves());
        EXPECT_EQ(store.find("GameStageKey")->asInt(), 5);
        store.set("GameStageKey", Value(6));
        ASSERT_TRUE(store.commit());
        // The copy holds the save that was read, or already the new one.
        EXPECT_GE(savedValues(copyFile).at("GameStageKey").asInt(), 5);
    }
}

// A file the next start would refuse would set all progress aside.
TEST_F(UserDefaultTest, SaveTooLargeToBeReadBackIsNotWrittenAndTheOldFileStays) {
    UserDefaultStoreLinux store(saves());
    store.set("GameStageKey", Value(3));
    ASSERT_TRUE(store.flush());
    const std::string before = readFile(saveFile());

    store.set("huge", Value(std::string(UserDefaultStoreLinux::kMaxFileSize, 'x')));
    LogText logs;
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(logs.contains("bytes is over the 64 MiB that is read back; the old file stays")) << logs.text;
    EXPECT_EQ(readFile(saveFile()), before);
    EXPECT_EQ(filesIn(saves()), kBothFiles);

    UserDefaultStoreLinux next(saves());
    ASSERT_NE(next.find("GameStageKey"), nullptr);
    EXPECT_EQ(next.find("GameStageKey")->asInt(), 3);
}

// A commit puts the whole file in place before it returns (only the syncs
// run beside), so that a process that dies a moment later loses nothing;
// the folder is made by the first write, not by reading.
TEST_F(UserDefaultTest, CommittedValuesAreInTheFileWhenCommitReturns) {
    {
        UserDefaultStoreLinux store(saves());
        EXPECT_EQ(store.find("GameStageKey"), nullptr);
        EXPECT_FALSE(fs::exists(saves()));
        for (int stage = 1; stage <= 20; ++stage) {
            store.set("GameStageKey", Value(stage));
            store.set("Stage" + std::to_string(stage), Value(true));
            ASSERT_TRUE(store.commit());
            const ValueMap saved = savedValues(saveFile());
            ASSERT_EQ(saved.size(), static_cast<std::size_t>(stage + 1));
            EXPECT_EQ(saved.at("GameStageKey").asInt(), stage);
        }
        ASSERT_TRUE(store.flush());
        store.set("GameStageKey", Value(21));
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(savedValues(saveFile()).at("GameStageKey").asInt(), 21);
    EXPECT_EQ(filesIn(saves()), kBothFiles);
    EXPECT_EQ(readFile(saveFile() + UserDefaultStoreLinux::kSyncedCopySuffix), readFile(saveFile()));
}

// Whether this process holds a file open: /proc/self/fd's entries lead to
// their files even once those have lost their names.
bool heldOpen(const struct stat& file) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat info {};
        if (stat(entry.path().c_str(), &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// The last close of a replaced save frees its blocks, which on a busy disk
// waits on the file system: the frame's write must not be the one to do
// it. Once commit() returns, the file it replaced is still open, unless
// the syncer has already taken over (it closes it after writing the copy);
// after a flush it is closed; and the store leaves no file open behind it.
TEST_F(UserDefaultTest, AReplacedSaveFileIsLetGoByTheSyncerNotTheFrame) {
    struct stat last {};
    {
        UserDefaultStoreLinux store(saves());
        for (int stage = 1; stage <= 6; ++stage) {
            SCOPED_TRACE(stage);
            store.set("GameStageKey", Value(stage));
            ASSERT_TRUE(store.commit());
            struct stat now {};
            ASSERT_EQ(stat(saveFile().c_str(), &now), 0);
            if (stage > 1) {
                const std::string copy = readFile(saveFile() + UserDefaultStoreLinux::kSyncedCopySuffix);
                EXPECT_TRUE(heldOpen(last) || copy == readFile(saveFile()));
            }
            // Every other one is synced before the next replaces it.
            if (stage % 2 == 0) {
                ASSERT_TRUE(store.flush());
                EXPECT_FALSE(heldOpen(last));
            }
            last = now;
        }
        ASSERT_TRUE(store.flush());
    }
    EXPECT_FALSE(heldOpen(last));
}

// A write that fails names the file and the real cause, once however often
// it is tried, and the process knows its progress is not on disk until a
// write succeeds again.
TEST_F(UserDefaultTest, AFailedWriteIsLoggedOnceWithTheFileAndItsCause) {
    struct Case {
        const char* name;
        std::string folder;
        std::function<void()> block;
        std::string cause;
    };
    const std::string blocker = folder.path() + "blocker";
    const std::vector<Case> cases = {
        {"a file where the folder goes", blocker + "/", [&] { writeFile(blocker, "in the way"); },
         blocker + " is not a folder"},
        {"a file above the folder", blocker + "/saves/", [&] { writeFile(blocker, "in the way"); },
         "cannot make folder " + blocker + "/saves: Not a directory"},
        {"a folder that takes no files", "/proc/self/", [] {},
         "cannot create a temporary file: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault::destroyInstance();
        UserDefaultStoreLinux::setSaveDirectory(c.folder);
        c.block();
        UserDefault* store = UserDefault::getInstance();
        LogText logs;
        for (int attempt = 0; attempt < 3; ++attempt) {
            store->setIntegerForKey("GameStageKey", attempt);
            store->saveBeforeFrameEnds();
            UserDefault::writeAskedSaves();
        }
        EXPECT_FALSE(UserDefault::isEverythingSaved());
        const std::string line =
            "save file " + c.folder + UserDefaultStoreLinux::kFileName + " not written: " + c.cause;
        EXPECT_EQ(logs.text.find(line), logs.text.rfind(line)) << logs.text;
        EXPECT_TRUE(logs.contains(line)) << logs.text;

        // Out of the way, the next write succeeds.
        UserDefault::destroyInstance();
        fs::remove(blocker);
        UserDefaultStoreLinux::setSaveDirectory(saves());
        store = UserDefault::getInstance();
        store->setIntegerForKey("GameStageKey", 9);
        store->saveBeforeFrameEnds();
        UserDefault::writeAskedSaves();
        EXPECT_TRUE(UserDefault::isEverythingSaved());
    }
}

// A write that fails is not forgotten: the next one writes everything set
// since, once it can.
TEST_F(UserDefaultTest, AValueThatFailedToBeWrittenIsWrittenByTheNextWrite) {
    UserDefaultStoreLinux store(saves());
    store.find("GameStageKey");
    writeFile(folder.path() + "saves", "in the way");  // the folder cannot be made

    store.set("GameStageKey", Value(4));
    LogText logs;
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(logs.contains("not written")) << logs.text;

    fs::remove(folder.path() + "saves");
    EXPECT_TRUE(store.commit());
    EXPECT_TRUE(logs.contains("written again")) << logs.text;
    EXPECT_EQ(savedValues(saveFile()).at("GameStageKey").asInt(), 4);
}

TEST_F(UserDefaultTest, SaveFolderFollowsTheSetterThenTheEnvironmentThenXdg) {
    ScopedEnv home("HOME", folder.path().c_str());
    ScopedEnv xdg("XDG_DATA_HOME", (folder.path() + "data").c_str());
    {
        ScopedEnv env("ENGINE_SAVE_DIR", (folder.path() + "fromenv").c_str());
        EXPECT_EQ(UserDefaultStoreLinux::saveDirectory(), saves());
        UserDefaultStoreLinux::setSaveDirectory("");
        EXPECT_EQ(UserDefaultStoreLinux::saveDirectory(), folder.path() + "fromenv/");
    }
    EXPECT_EQ(UserDefaultStoreLinux::saveDirectory(), folder.path() + "data/escape/");
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(UserDefaultStoreLinux::saveDirectory(), folder.path() + ".local/share/escape/");

    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    UserDefault* store = UserDefault::getInstance();
    store->setBoolForKey("b", true);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(fs::exists(folder.path() + ".local/share/escape/" + UserDefaultStoreLinux::kFileName));
}

TEST_F(UserDefaultTest, DurableWriteReplacesTheWholeFileAndKeepsItsMode) {
    UserDefaultStoreLinux store(saves());
    const std::string path = folder.path() + "file.xml";
    writeFile(path, "old contents that are longer");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(store.writeFileDurably(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(store.writeFileDurably(folder.path() + "missing/file.xml", "x"));
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"file.xml"});
}

// -------------------------------------------------------------- migration --

const char* const kLegacyDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<userDefaultRoot>\n"
    "    <GameStageKey>3</GameStageKey>\n"
    "    <Other>keep me</Other>\n"
    "</userDefaultRoot>\n";

TEST_F(UserDefaultTest, LegacyIntegerMovesIntoTheStoreAndOutOfTheFile) {
    writeFile(legacy(), kLegacyDocument);
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 3);

    // Already on disk: a separate reader of the save folder sees it.
    UserDefaultStoreLinux disk(saves());
    ASSERT_NE(disk.find("GameStageKey"), nullptr);
    EXPECT_EQ(disk.find("GameStageKey")->asInt(), 3);

    const std::string rest = readFile(legacy());
    EXPECT_EQ(rest.find("GameStageKey"), std::string::npos);
    EXPECT_NE(rest.find("<Other>keep me</Other>"), std::string::npos);
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 3);
    EXPECT_EQ(reopen()->getIntegerForKey("GameStageKey", 1), 3);
}

TEST_F(UserDefaultTest, LegacyTextsConvertAsTheOldSchemeRead) {
    struct Case {
        const char* text;
        bool asBoolean;
        int expected;  // 0 or 1 for booleans
    };
    const Case cases[] = {
        {"true", true, 1}, {"TRUE", true, 0},    {"1", true, 0},    {" true", true, 0},  {"false", true, 0},
        {"42", false, 42}, {"  -7x", false, -7}, {"abc", false, 0}, {"&#51;", false, 3},  // entities are processed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UserDefault::destroyInstance();
        fs::remove_all(saves());
        writeFile(legacy(), std::string("<r><k>") + c.text + "</k></r>");
        UserDefault* store = UserDefault::getInstance();
        if (c.asBoolean) {
            EXPECT_EQ(store->getBoolForKey("k", c.expected == 0), c.expected != 0);
        } else {
            EXPECT_EQ(store->getIntegerForKey("k", 99), c.expected);
        }
        EXPECT_EQ(readFile(legacy()).find("<k>"), std::string::npos);
    }
}

TEST_F(UserDefaultTest, LegacyTextMovesOverAsItStands) {
    writeFile(legacy(), "<r><token> 0a1b &amp; 2c </token><Other>1</Other></r>");
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("token"), " 0a1b & 2c ");
    EXPECT_EQ(readFile(legacy()).find("token"), std::string::npos);
    EXPECT_EQ(reopen()->getStringForKey("token"), " 0a1b & 2c ");
}

TEST_F(UserDefaultTest, LegacyEntryWithoutTextIsDroppedAndTheStoreAnswers) {
    writeFile(legacy(), "<r><empty/><Other>1</Other></r>");
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("empty", 5), 5);
    EXPECT_EQ(readFile(legacy()).find("empty"), std::string::npos);
    EXPECT_FALSE(fs::exists(saveFile()));
}

TEST_F(UserDefaultTest, LegacyFileWithAnEmptyRootIsDeletedOnTheNextAccess) {
    writeFile(legacy(), "<r><only>4</only></r>");
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("only", 0), 4);
    EXPECT_TRUE(fs::exists(legacy()));  // holds the empty root
    store->setBoolForKey("unrelated", true);
    EXPECT_FALSE(fs::exists(legacy()));
}

TEST_F(UserDefaultTest, SettingAKeyRemovesItsLegacyEntrySoItCannotComeBack) {
    writeFile(legacy(), kLegacyDocument);
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("GameStageKey", 6);
    EXPECT_EQ(readFile(legacy()).find("GameStageKey"), std::string::npos);
    // The entry was pruned only after the new value reached the disk.
    EXPECT_EQ(UserDefaultStoreLinux(saves()).find("GameStageKey")->asInt(), 6);
    EXPECT_EQ(reopen()->getIntegerForKey("GameStageKey", 1), 6);
}

TEST_F(UserDefaultTest, LegacyEntryNeverReplacesAValueTheStoreHolds) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("GameStageKey", 7);
    ASSERT_TRUE(store->flush());
    writeFile(legacy(), kLegacyDocument);  // appears later, e.g. restored from a backup
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 7);
    EXPECT_EQ(readFile(legacy()).find("GameStageKey"), std::string::npos);
    EXPECT_EQ(reopen()->getIntegerForKey("GameStageKey", 1), 7);
}

TEST_F(UserDefaultTest, DuplicateLegacyEntriesAreAllRemovedAndTheFirstWins) {
    writeFile(legacy(), "<r><k>1</k><Other>2</Other><k>9</k></r>");
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("k", 0), 1);
    const std::string rest = readFile(legacy());
    EXPECT_EQ(rest.find("<k>"), std::string::npos);
    EXPECT_NE(rest.find("<Other>2</Other>"), std::string::npos);
}

TEST_F(UserDefaultTest, LegacyFileThatDoesNotParseIsLeftUntouched) {
    struct Case {
        std::string bytes;
        const char* log;
    };
    const Case cases[] = {
        {"", "can not read xml file"},
        {"<r><k>1</k><Other>2</Other>", "read root node error"},  // cut short
        {"<r><k>1</k></r><junk", "read root node error"},
        {"just text", "read root node error"},
        {"<r><k>1</k></r>\0<lost>5</lost>"s, "read root node error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeFile(legacy(), c.bytes);
        LogText logs;
        UserDefault* store = reopen();
        EXPECT_EQ(store->getIntegerForKey("k", 5), 5);
        store->setIntegerForKey("Other", 3);
        EXPECT_TRUE(logs.contains(c.log)) << logs.text;
        EXPECT_EQ(readFile(legacy()), c.bytes);
    }
}

// A store whose writes can be made to fail, recording the order in which
// the values and the legacy file reach the disk.
class RecordingStore : public UserDefaultStore {
public:
    static inline bool flushWorks = true;
    static inline std::vector<std::string> events;

    const Value* find(const std::string& key) override {
        const auto it = values.find(key);
        return it != values.end() ? &it->second : nullptr;
    }
    void set(const std::string& key, Value value) override {
        values[key] = std::move(value);
        dirty = true;
    }
    bool flush() override {
        if (!dirty) return true;
        events.push_back(flushWorks ? "flush" : "flush failed");
        if (flushWorks) dirty = false;
        return flushWorks;
    }
    bool writeFileDurably(const std::string& path, const std::string& bytes) override {
        events.push_back("legacy written");
        writeFile(path, bytes);
        return true;
    }
    static std::unique_ptr<UserDefaultStore> make() { return std::make_unique<RecordingStore>(); }

    ValueMap values;
    bool dirty = false;
};

TEST_F(UserDefaultTest, LegacyEntryIsPrunedOnlyAfterItsValueIsOnDisk) {
    UserDefault::setStoreFactory(&RecordingStore::make);
    writeFile(legacy(), kLegacyDocument);

    RecordingStore::events.clear();
    RecordingStore::flushWorks = false;
    UserDefault* store = reopen();
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 3);
    store->setBoolForKey("Other", true);
    EXPECT_EQ(readFile(legacy()), kLegacyDocument);
    EXPECT_EQ(RecordingStore::events, (std::vector<std::string>{"flush failed", "flush failed"}));

    RecordingStore::events.clear();
    RecordingStore::flushWorks = true;
    EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), 3);
    EXPECT_EQ(RecordingStore::events, (std::vector<std::string>{"flush", "legacy written"}));
    EXPECT_EQ(readFile(legacy()).find("GameStageKey"), std::string::npos);
    UserDefault::destroyInstance();
}

// What the game asks for during a frame is written once, at the frame's
// end; a frame that asked for nothing writes nothing.
TEST_F(UserDefaultTest, SavesAskedForInOneFrameAreOneWriteAtItsEnd) {
    UserDefault::setStoreFactory(&RecordingStore::make);
    RecordingStore::events.clear();
    RecordingStore::flushWorks = true;
    UserDefault* store = reopen();
    for (int key = 0; key < 3; ++key) {
        store->setIntegerForKey(("key" + std::to_string(key)).c_str(), key);
        EXPECT_TRUE(store->saveBeforeFrameEnds());
    }
    EXPECT_TRUE(RecordingStore::events.empty());
    UserDefault::writeAskedSaves();
    EXPECT_EQ(RecordingStore::events, std::vector<std::string>{"flush"});
    UserDefault::writeAskedSaves();
    EXPECT_EQ(RecordingStore::events, std::vector<std::string>{"flush"});
    EXPECT_TRUE(UserDefault::isEverythingSaved());
}

// ------------------------------------------------------------ crash safety --

constexpr int kCrashKeys = 40;

// A writer process: it warms up on a scratch folder (the first touches of
// memory in a forked process are slow), waits for the value to start from,
// reports -1 once its store is open, then sets and flushes values until it
// is killed, reporting each value whose flush returned.
struct Writer {
    pid_t pid = -1;
    int go = -1;
    int report = -1;
};

[[noreturn]] void runWriter(int go, int report, const std::string& scratch) {
    {
        UserDefaultStoreLinux warm(scratch);
        warm.set("warm", Value(1));
        warm.flush();
        UserDefaultStoreLinux reread(scratch);
        reread.find("warm");
    }
    int first = 0;
    if (read(go, &first, sizeof(first)) != static_cast<ssize_t>(sizeof(first))) _exit(0);
    UserDefault* store = UserDefault::getInstance();
    int value = -1;
    store->getBoolForKey("odd");
    if (write(report, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) _exit(4);
    for (value = first;; ++value) {
        const std::string key = "key" + std::to_string(value % kCrashKeys);
        store->setIntegerForKey(key.c_str(), value);
        store->setBoolForKey("odd", value % 2 == 1);
        // Half the writes take the game's path, written at a frame's end
        // with the syncs left to the store's thread; half wait for the disk.
        if (value % 2 == 0) {
            store->saveBeforeFrameEnds();
            UserDefault::writeAskedSaves();
            if (!UserDefault::isEverythingSaved()) _exit(3);
        } else if (!store->flush()) {
            _exit(3);
        }
        if (write(report, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) _exit(4);
    }
}

bool spawnWriter(const std::string& scratch, const Writer& running, Writer* spawned) {
    int go[2];
    int report[2];
    if (pipe(go) != 0) return false;
    if (pipe(report) != 0) return false;
    spawned->pid = fork();
    if (spawned->pid < 0) return false;
    if (spawned->pid == 0) {
        close(go[1]);
        close(report[0]);
        if (running.go >= 0) close(running.go);
        if (running.report >= 0) close(running.report);
        runWriter(go[0], report[1], scratch);
    }
    close(go[0]);
    close(report[1]);
    spawned->go = go[1];
    spawned->report = report[0];
    return true;
}

struct LaneResult {
    int acknowledgements = 0;
    char failure[512] = {};
};

// Starts writers on one save folder and kills each at a random moment after
// it is ready. After every kill the save file must parse and hold every
// reported value or a later one.
LaneResult runLane(const std::string& saveFile, const std::string& scratch, int kills, unsigned seed) {
    LaneResult result;
    auto fail = [&](const std::string& why) {
        std::snprintf(result.failure, sizeof(result.failure), "%s", why.c_str());
        return result;
    };
    std::mt19937 random(seed);
    std::map<int, int> acknowledged;  // key number -> last value reported
    int next = 1;
    Writer current;
    if (!spawnWriter(scratch, current, &current)) return fail("cannot start a writer");
    for (int kill = 0; kill < kills; ++kill) {
        // The next writer warms up while this one works.
        Writer standby;
        if (!spawnWriter(scratch, current, &standby)) return fail("cannot start a writer");
        int value = next;
        if (write(current.go, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) return fail("go failed");
        close(current.go);
        if (read(current.report, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)) || value != -1)
            return fail("writer died before it was ready");
        // Every other writer is killed only after its first write has
        // returned, so that the kills cannot all land while the store opens.
        if (kill % 2 == 1) {
            if (read(current.report, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
                return fail("writer died before its first write");
            acknowledged[value % kCrashKeys] = value;
            next = value + 1;
            ++result.acknowledgements;
        }
        // wall clock: two processes write at once; the jitter varies how they interleave.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        ::kill(current.pid, SIGKILL);
        int status = 0;
        waitpid(current.pid, &status, 0);
        if (!WIFSIGNALED(status)) return fail("writer stopped by itself: " + std::to_string(WEXITSTATUS(status)));
        while (read(current.report, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) {
            acknowledged[value % kCrashKeys] = value;
            next = value + 1;
            ++result.acknowledgements;
        }
        close(current.report);
        current = standby;

        if (acknowledged.empty()) continue;
        const std::string bytes = readFile(saveFile);
        Value root;
        std::string error;
        if (!PropertyList::parse(bytes.data(), bytes.size(), &root, &error) || root.getType() != Value::Type::MAP)
            return fail("kill " + std::to_string(kill) + ": save file does not parse: " + error);
        const ValueMap& saved = root.asValueMap();
        for (const auto& [key, last] : acknowledged) {
            const auto it = saved.find("key" + std::to_string(key));
            if (it == saved.end() || it->second.asInt() < last)
                return fail("kill " + std::to_string(kill) + ": key" + std::to_string(key) + " lost its value " +
                            std::to_string(last));
        }
    }
    // The spare writer leaves when its go pipe closes.
    close(current.go);
    close(current.report);
    waitpid(current.pid, nullptr, 0);
    return result;
}

// Kills on a memory file system where there is one: a kill tests the
// rename, not the disk, and a real disk's fsync would make every flush slow.
std::string crashFolderBase() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                                                  : fs::temp_directory_path().string();
}

TEST_F(UserDefaultTest, SavesSurviveTheProcessBeingKilledAtAnyMoment) {
    constexpr int kLanes = 4;
    constexpr int kKillsPerLane = 40;
    std::string pattern = crashFolderBase() + "/userdefault-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string base = pattern + "/";

    // Lanes of writers in separate folders run side by side; forking is slow
    // under the address sanitizer.
    std::vector<std::pair<pid_t, int>> lanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::string folder = base + "lane" + std::to_string(lane) + "/";
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(channel[0]);
            UserDefaultStoreLinux::setSaveDirectory(folder);
            const LaneResult result =
                runLane(folder + UserDefaultStoreLinux::kFileName, base + "scratch" + std::to_string(lane) + "/",
                        kKillsPerLane, 1000u + static_cast<unsigned>(lane));
            const bool sent = write(channel[1], &result, sizeof(result)) == static_cast<ssize_t>(sizeof(result));
            _exit(sent ? 0 : 1);
        }
        close(channel[1]);
        lanes.emplace_back(pid, channel[0]);
    }

    int acknowledgements = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        SCOPED_TRACE("lane " + std::to_string(lane));
        LaneResult result;
        const bool received = read(lanes[lane].second, &result, sizeof(result)) == static_cast<ssize_t>(sizeof(result));
        close(lanes[lane].second);
        int status = 0;
        waitpid(lanes[lane].first, &status, 0);
        ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_STREQ(result.failure, "");
        acknowledgements += result.acknowledgements;

        // The next start finds the values, moves nothing aside and clears
        // the temporary files that the kills left.
        const std::string folder = base + "lane" + std::to_string(lane) + "/";
        LogText logs;
        {
            UserDefaultStoreLinux store(folder);
            // Every write sets "odd"; which numbered keys were reached depends
            // on how fast the writers ran before their kills.
            EXPECT_NE(store.find("odd"), nullptr);
        }
        EXPECT_FALSE(logs.contains("unreadable")) << logs.text;
        // What the last writer had not synced is copied once read.
        EXPECT_EQ(filesIn(folder), kBothFiles);
    }
    EXPECT_GE(acknowledgements, kLanes * kKillsPerLane / 2);
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

}  // namespace
