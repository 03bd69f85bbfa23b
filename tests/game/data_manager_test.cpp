// Saved progress: what a fresh save reads, the bounds of the numbered keys,
// the header each stage starts with, the all-mice flag, and that every
// changed value is in the save file the moment its setter returns, also
// after the store was destroyed and made again.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringFormat.h"
#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"
#include "support/game/GameDriver.h"

namespace {

using common::DataManager;

class SaveData : public testing_support::GameTest {
protected:
    DataManager* data() { return DataManager::getInstance(); }

    std::string saveFile() const { return driver->saveFolder() + "UserDefault.plist"; }

    // What the save file holds once the store's writer has written what the
    // setters handed it, read past the store.
    engine::ValueMap onDisk() const {
        engine::UserDefault::getInstance()->flush();
        return engine::FileUtils::getInstance()->getValueMapFromFile(saveFile());
    }

    // The key as the file holds it, as a number (the file's booleans read
    // back as 0 and 1); nothing when the file lacks it.
    std::optional<int> diskValue(const std::string& key) const {
        const engine::ValueMap map = onDisk();
        const auto it = map.find(key);
        if (it == map.end()) return std::nullopt;
        return it->second.asInt();
    }

    // Writes a value straight into the store, as an older game or a stray
    // write would have left it.
    void plant(const std::string& key, const engine::Value& value) {
        auto* defaults = engine::UserDefault::getInstance();
        if (value.getType() == engine::Value::Type::BOOLEAN) {
            defaults->setBoolForKey(key.c_str(), value.asBool());
        } else {
            defaults->setIntegerForKey(key.c_str(), value.asInt());
        }
        ASSERT_TRUE(defaults->flush());
    }
};

// The numbered keys, each with a setter of a value that is not the key's
// default and a test that the getter gives the default.
struct NumberedKey {
    const char* format;
    int last;
    engine::Value stored;  // what set() leaves in the file
    std::function<void(DataManager*, int)> set;
    std::function<bool(DataManager*, int)> readsDefault;
};

const std::vector<NumberedKey>& numberedKeys() {
    static const std::vector<NumberedKey> keys = {
        {"GameStage%dOpenKey", 7, engine::Value(true), [](DataManager* d, int n) { d->setOpenStageFlag(n, true); },
         [](DataManager* d, int n) { return !d->getOpenStageFlag(n); }},
        {"KeyItem%d", 5, engine::Value(4), [](DataManager* d, int n) { d->setKeyTag(n, 4); },
         [](DataManager* d, int n) { return d->getKeyTag(n) == 99; }},
        {"ToggleKey%d", 5, engine::Value(true), [](DataManager* d, int n) { d->setToggleKeyFlag(n, true); },
         [](DataManager* d, int n) { return !d->getToggleKeyFlag(n); }},
        {"GameCollection%dOpenKey", 12, engine::Value(true),
         [](DataManager* d, int n) { d->setCollectionFlag(n, true); },
         [](DataManager* d, int n) { return !d->getCollectionFlag(n); }},
        {"OpenCollection%dKey", 12, engine::Value(true),
         [](DataManager* d, int n) { d->setOpenCollectionFlag(n, true); },
         [](DataManager* d, int n) { return !d->getOpenCollectionFlag(n); }},
    };
    return keys;
}

std::string keyFor(const NumberedKey& key, int number) {
    // The format comes from the table above, not from outside.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return engine::formatString(key.format, number);
#pragma GCC diagnostic pop
}

TEST_F(SaveData, AFreshSaveReadsEveryDefaultAndReadingWritesNothing) {
    auto* d = data();
    EXPECT_FALSE(d->getSaveFlag());
    EXPECT_EQ(d->getGameStage(), 1);
    EXPECT_EQ(d->getGamePlayStage(), 1);
    EXPECT_FALSE(d->getCollectionCompFlag());
    EXPECT_FALSE(d->getTrueEndFlag());
    EXPECT_FALSE(d->getGoodEndFlag());
    EXPECT_FALSE(d->getBadEndFlag());
    EXPECT_FALSE(d->getTweetStage03Flag());
    EXPECT_FALSE(d->getTweetStage06Flag());
    for (const NumberedKey& key : numberedKeys()) {
        for (int n = 1; n <= key.last; ++n) EXPECT_TRUE(key.readsDefault(d, n)) << keyFor(key, n);
    }
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
}

TEST_F(SaveData, NumbersInsideTheBoundsUseTheirOwnKeyAndAreLogged) {
    auto* d = data();
    for (const NumberedKey& key : numberedKeys()) {
        for (int n = 1; n <= key.last; ++n) {
            const std::string name = keyFor(key, n);
            SCOPED_TRACE(name);
            key.set(d, n);
            EXPECT_EQ(diskValue(name), key.stored.asInt());
            EXPECT_FALSE(key.readsDefault(d, n));
        }
    }
    EXPECT_TRUE(driver->log().contains("DataManager::setOpenStageFlag pKeyName[GameStage7OpenKey]"));
    EXPECT_TRUE(driver->log().contains("DataManager::getKeyTag pKeyName[KeyItem5]"));
    EXPECT_TRUE(driver->log().contains("DataManager::getOpenCollectionFlag pKeyName[OpenCollection12Key]"));
}

TEST_F(SaveData, NumbersOutsideTheBoundsNeitherWriteNorReadTheStore) {
    auto* d = data();
    for (const NumberedKey& key : numberedKeys()) {
        for (int n : {INT_MIN, -1, 0, key.last + 1, INT_MAX}) {
            const std::string name = keyFor(key, n);
            SCOPED_TRACE(name);
            // A value under the out-of-bounds key must not be read back.
            plant(name, key.stored);
            const engine::ValueMap before = onDisk();
            driver->log().clear();

            key.set(d, n);
            EXPECT_TRUE(key.readsDefault(d, n));
            EXPECT_EQ(onDisk(), before);
            EXPECT_FALSE(driver->log().contains("pKeyName"));
        }
    }
}

// Plain keys: a value other than the default, then the default again, each
// in the file the moment the setter returns.
struct PlainKey {
    const char* key;
    engine::Value changed;
    engine::Value original;
    std::function<void(DataManager*, const engine::Value&)> set;
    std::function<engine::Value(DataManager*)> get;  // null: nothing reads the key
};

const std::vector<PlainKey>& plainKeys() {
    using V = engine::Value;
    static const std::vector<PlainKey> keys = {
        {"SaveKey", V(true), V(false), [](DataManager* d, const V& v) { d->setSaveFlag(v.asBool()); },
         [](DataManager* d) { return V(d->getSaveFlag()); }},
        {"GameStageKey", V(4), V(1), [](DataManager* d, const V& v) { d->setGameStage(v.asInt()); },
         [](DataManager* d) { return V(d->getGameStage()); }},
        {"GamePlayStageKey", V(6), V(1), [](DataManager* d, const V& v) { d->setGamePlayStage(v.asInt()); },
         [](DataManager* d) { return V(d->getGamePlayStage()); }},
        {"GameStatusKey", V(2), V(0), [](DataManager* d, const V& v) { d->setGameStatus(v.asInt()); }, nullptr},
        {"TrueEndKey", V(true), V(false), [](DataManager* d, const V& v) { d->setTrueEndFlag(v.asBool()); },
         [](DataManager* d) { return V(d->getTrueEndFlag()); }},
        {"GoodEndKey", V(true), V(false), [](DataManager* d, const V& v) { d->setGoodEndFlag(v.asBool()); },
         [](DataManager* d) { return V(d->getGoodEndFlag()); }},
        {"BadEndKey", V(true), V(false), [](DataManager* d, const V& v) { d->setBadEndFlag(v.asBool()); },
         [](DataManager* d) { return V(d->getBadEndFlag()); }},
        {"TweetStage03", V(true), V(false), [](DataManager* d, const V& v) { d->setTweetStage03Flag(v.asBool()); },
         [](DataManager* d) { return V(d->getTweetStage03Flag()); }},
        {"TweetStage06", V(true), V(false), [](DataManager* d, const V& v) { d->setTweetStage06Flag(v.asBool()); },
         [](DataManager* d) { return V(d->getTweetStage06Flag()); }},
        {"SelectSceneOpenFlag", V(true), V(false),
         [](DataManager* d, const V& v) { d->setSelectSceneOpenFlag(v.asBool()); }, nullptr},
    };
    return keys;
}

TEST_F(SaveData, EveryChangedValueIsInTheFileWhenItsSetterReturns) {
    auto* d = data();
    for (const PlainKey& key : plainKeys()) {
        SCOPED_TRACE(key.key);
        key.set(d, key.changed);
        EXPECT_EQ(diskValue(key.key), key.changed.asInt());
        if (key.get) {
            EXPECT_EQ(key.get(d), key.changed);
        }
        key.set(d, key.original);
        EXPECT_EQ(diskValue(key.key), key.original.asInt());
        if (key.get) {
            EXPECT_EQ(key.get(d), key.original);
        }
    }
    for (const NumberedKey& key : numberedKeys()) {
        SCOPED_TRACE(key.format);
        key.set(d, 2);
        EXPECT_EQ(diskValue(keyFor(key, 2)), key.stored.asInt());
    }
    // Back to the default: the old value must not stay in the file.
    d->setKeyTag(2, 99);
    d->setToggleKeyFlag(2, false);
    EXPECT_EQ(diskValue("KeyItem2"), 99);
    EXPECT_EQ(diskValue("ToggleKey2"), 0);
}

// The director's purge destroys the store; the manager must not hold on to
// the old one (ASan reports a use after free if it does) and must write
// through the new one.
TEST_F(SaveData, TheStoreMadeAgainAfterAPurgeIsTheOneWrittenAndRead) {
    auto* d = data();
    d->setGameStage(3);
    engine::UserDefault::destroyInstance();

    d->setGamePlayStage(5);
    d->setCollectionFlag(12, true);
    EXPECT_EQ(diskValue("GamePlayStageKey"), 5);
    EXPECT_EQ(diskValue("GameCollection12OpenKey"), 1);

    engine::UserDefault::destroyInstance();
    EXPECT_EQ(d->getGameStage(), 3);
    EXPECT_EQ(d->getGamePlayStage(), 5);
    EXPECT_TRUE(d->getCollectionFlag(12));
}

// A save file the store cannot read is never written over; the store says
// so once, naming the file, the setters that therefore stay off the disk
// add no line of their own, and the run knows its progress is not saved.
TEST_F(SaveData, SettersWhoseValuesCannotReachTheDiskSaySoOnce) {
    engine::UserDefault::destroyInstance();
    std::filesystem::create_directory(saveFile());  // unreadable as a file

    data()->setGameStage(2);
    data()->setGamePlayStage(2);
    driver->step(2);
    EXPECT_EQ(driver->log().count("save file " + saveFile() + " cannot be read"), 1);
    EXPECT_EQ(driver->log().count(" not written: "), 0);
    EXPECT_FALSE(engine::UserDefault::isEverythingSaved());
    EXPECT_EQ(data()->getGameStage(), 2);  // kept in memory for this run

    engine::UserDefault::destroyInstance();
    std::filesystem::remove(saveFile());
}

TEST_F(SaveData, EachStageStartsWithItsOwnHeaderAndNothingSelected) {
    struct Case {
        int stage;
        std::vector<int> columns;
    };
    const std::vector<Case> cases = {
        {1, {99, 99, 99, 99, 99}}, {2, {1, 99, 99, 99, 99}}, {3, {1, 99, 99, 99, 99}}, {4, {1, 99, 99, 99, 99}},
        {5, {1, 13, 99, 99, 99}},  {6, {1, 99, 99, 99, 99}}, {7, {1, 99, 99, 99, 99}},
    };
    auto* d = data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Whatever the last stage left behind.
        d->setGameStatus(2);
        for (int column = 1; column <= 5; ++column) {
            d->setKeyTag(column, 20 + column);
            d->setToggleKeyFlag(column, true);
        }
        driver->log().clear();

        d->resetStageData(c.stage);
        EXPECT_EQ(diskValue("GameStatusKey"), 0);
        for (int column = 1; column <= 5; ++column) {
            EXPECT_EQ(diskValue("KeyItem" + std::to_string(column)), c.columns[column - 1]);
            EXPECT_EQ(diskValue("ToggleKey" + std::to_string(column)), 0);
            EXPECT_EQ(d->getKeyTag(column), c.columns[column - 1]);
            EXPECT_FALSE(d->getToggleKeyFlag(column));
        }
        EXPECT_TRUE(driver->log().contains("DataManager::resetStageData"));
        EXPECT_EQ(driver->log().contains("DataManager::stage01Tag"), c.stage == 1);
    }
}

TEST_F(SaveData, AStageOutsideTheGameOnlySetsTheStatus) {
    auto* d = data();
    for (int stage : {0, 8, -1}) {
        SCOPED_TRACE(stage);
        d->setGameStatus(2);
        d->setKeyTag(1, 7);
        d->setToggleKeyFlag(3, true);

        d->resetStageData(stage);
        EXPECT_EQ(diskValue("GameStatusKey"), 0);
        EXPECT_EQ(d->getKeyTag(1), 7);
        EXPECT_TRUE(d->getToggleKeyFlag(3));
    }
}

TEST_F(SaveData, AllTwelveMiceSetTheCompletionFlagForGood) {
    auto* d = data();
    for (int mouse = 1; mouse <= 11; ++mouse) d->setCollectionFlag(mouse, true);
    d->setCollectionCompFlag();
    EXPECT_TRUE(driver->log().contains("DataManager::setCollectionCompFlag cnt[11]"));
    EXPECT_FALSE(d->getCollectionCompFlag());
    EXPECT_FALSE(onDisk().count("CollectionCompKey"));

    d->setCollectionFlag(12, true);
    d->setCollectionCompFlag();
    EXPECT_TRUE(driver->log().contains("DataManager::setCollectionCompFlag cnt[12]"));
    EXPECT_EQ(diskValue("CollectionCompKey"), 1);

    d->setCollectionFlag(4, false);
    d->setCollectionCompFlag();
    EXPECT_TRUE(d->getCollectionCompFlag());
}

}  // namespace
