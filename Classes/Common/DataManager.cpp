#include "Classes/Common/DataManager.h"

#include <array>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/UserDefault.h"

namespace common {

namespace {

// Fetched on every use: the director's purge destroys the store, and a
// pointer kept from before would dangle.
engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

// Written before the frame that shows the change ends (several setters in
// one frame make one write), so that nothing a player has seen is lost with
// the process. A value that cannot reach the disk is logged by the store,
// once, with the file and the cause.
//
// A value equal to what the key reads already (its default while it was
// never written) is not written again, so that a run of setters that change
// little does not rewrite the file each time.
void writeBool(const char* key, bool value, bool defaultValue) {
    engine::UserDefault* defaults = store();
    if (defaults->getBoolForKey(key, defaultValue) == value) return;
    defaults->setBoolForKey(key, value);
    defaults->saveBeforeFrameEnds();
}

// Without a default (a key no one reads) every value is written.
void writeInt(const char* key, int value, std::optional<int> defaultValue) {
    engine::UserDefault* defaults = store();
    if (defaultValue && defaults->getIntegerForKey(key, *defaultValue) == value) return;
    defaults->setIntegerForKey(key, value);
    defaults->saveBeforeFrameEnds();
}

bool readBool(const char* key) { return store()->getBoolForKey(key, false); }

int readInt(const char* key, int defaultValue) { return store()->getIntegerForKey(key, defaultValue); }

// A key with a number in it, and the numbers it allows.
struct NumberedKey {
    const char* format;
    int last;  // numbers run from 1 to last
};

constexpr NumberedKey kOpenStageKey{"GameStage%dOpenKey", DataManager::kStageCount};
constexpr NumberedKey kKeyItemKey{"KeyItem%d", DataManager::kHeaderColumnCount};
constexpr NumberedKey kToggleKey{"ToggleKey%d", DataManager::kHeaderColumnCount};
constexpr NumberedKey kCollectionKey{"GameCollection%dOpenKey", DataManager::kCollectionCount};
constexpr NumberedKey kOpenCollectionKey{"OpenCollection%dKey", DataManager::kCollectionCount};

// The key for the number, logged with the operation's name; empty (and not
// logged) when the number is out of bounds or the key could not be made.
std::string numberedKey(const NumberedKey& key, int number, const char* operation) {
    if (number < 1 || number > key.last) return {};
    std::string name = engine::formatString(key.format, number);
    if (!name.empty()) engine::log("%s pKeyName[%s]", operation, name.c_str());
    return name;
}

// The numbered flags: a number out of bounds writes nothing and reads false.
void setNumberedFlag(const NumberedKey& key, int number, bool flag, const char* operation) {
    const std::string name = numberedKey(key, number, operation);
    if (!name.empty()) writeBool(name.c_str(), flag, false);
}

bool getNumberedFlag(const NumberedKey& key, int number, const char* operation) {
    const std::string name = numberedKey(key, number, operation);
    return !name.empty() && readBool(name.c_str());
}

constexpr const char* kStatusKey = "GameStatusKey";
constexpr const char* kCollectionCompKey = "CollectionCompKey";
constexpr int kFirstStage = 1;

// The header each stage starts with: the item in each column; no column is
// selected.
using StartingHeader = std::array<int, DataManager::kHeaderColumnCount>;

StartingHeader startingHeader(int stage) {
    constexpr int e = DataManager::kEmptyKeyTag;
    switch (stage) {
        case 1: return {e, e, e, e, e};
        case 5: return {1, 13, e, e, e};
        default: return {1, e, e, e, e};
    }
}

}  // namespace

DataManager* DataManager::getInstance() {
    static DataManager* instance = engine::makeProcessWide([] { return new DataManager(); });
    return instance;
}

void DataManager::setSaveFlag(bool flag) { writeBool("SaveKey", flag, false); }
bool DataManager::getSaveFlag() { return readBool("SaveKey"); }

void DataManager::setGameStage(int stage) { writeInt("GameStageKey", stage, kFirstStage); }
int DataManager::getGameStage() { return readInt("GameStageKey", kFirstStage); }

void DataManager::setGamePlayStage(int stage) { writeInt("GamePlayStageKey", stage, kFirstStage); }
int DataManager::getGamePlayStage() { return readInt("GamePlayStageKey", kFirstStage); }

void DataManager::setOpenStageFlag(int stage, bool flag) {
    setNumberedFlag(kOpenStageKey, stage, flag, "DataManager::setOpenStageFlag");
}

bool DataManager::getOpenStageFlag(int stage) {
    return getNumberedFlag(kOpenStageKey, stage, "DataManager::getOpenStageFlag");
}

void DataManager::reachStage(int stage) {
    if (stage < 1 || stage > kStageCount) return;
    setOpenStageFlag(stage, true);
    if (getGameStage() < stage) {
        setGameStage(stage);
        setSelectSceneOpenFlag(true);
    }
}

void DataManager::setGameStatus(int status) { writeInt(kStatusKey, status, std::nullopt); }

void DataManager::resetStageData(int stage) {
    engine::logTrace("DataManager::resetStageData");
    setGameStatus(0);
    if (stage < 1 || stage > kStageCount) return;
    if (stage == 1) engine::log("DataManager::stage01Tag");
    const StartingHeader header = startingHeader(stage);
    for (int column = 1; column <= kHeaderColumnCount; ++column) {
        setKeyTag(column, header[column - 1]);
        setToggleKeyFlag(column, false);
    }
}

void DataManager::setKeyTag(int column, int itemTag) {
    const std::string key = numberedKey(kKeyItemKey, column, "DataManager::setKeyTag");
    if (!key.empty()) writeInt(key.c_str(), itemTag, kEmptyKeyTag);
}

int DataManager::getKeyTag(int column) {
    const std::string key = numberedKey(kKeyItemKey, column, "DataManager::getKeyTag");
    return key.empty() ? kEmptyKeyTag : readInt(key.c_str(), kEmptyKeyTag);
}

void DataManager::setToggleKeyFlag(int column, bool flag) {
    setNumberedFlag(kToggleKey, column, flag, "DataManager::setToggleKeyFlag");
}

bool DataManager::getToggleKeyFlag(int column) {
    return getNumberedFlag(kToggleKey, column, "DataManager::getToggleKeyFlag");
}

void DataManager::setCollectionFlag(int collection, bool flag) {
    setNumberedFlag(kCollectionKey, collection, flag, "DataManager::setCollectionFlag");
}

bool DataManager::getCollectionFlag(int collection) {
    return getNumberedFlag(kCollectionKey, collection, "DataManager::getCollectionFlag");
}

void DataManager::setOpenCollectionFlag(int collection, bool flag) {
    setNumberedFlag(kOpenCollectionKey, collection, flag, "DataManager::setOpenCollectionFlag");
}

bool DataManager::getOpenCollectionFlag(int collection) {
    return getNumberedFlag(kOpenCollectionKey, collection, "DataManager::getOpenCollectionFlag");
}

int DataManager::foundCollectionCount() {
    int found = 0;
    for (int collection = 1; collection <= kCollectionCount; ++collection) {
        if (getCollectionFlag(collection)) ++found;
    }
    return found;
}

bool DataManager::isCollectionComplete() { return foundCollectionCount() == kCollectionCount; }

void DataManager::setCollectionCompFlag() {
    const int found = foundCollectionCount();
    engine::log("DataManager::setCollectionCompFlag cnt[%d]", found);
    if (found == kCollectionCount) writeBool(kCollectionCompKey, true, false);
}

bool DataManager::getCollectionCompFlag() { return readBool(kCollectionCompKey); }

void DataManager::setTrueEndFlag(bool flag) { writeBool("TrueEndKey", flag, false); }
bool DataManager::getTrueEndFlag() { return readBool("TrueEndKey"); }

void DataManager::setGoodEndFlag(bool flag) { writeBool("GoodEndKey", flag, false); }
bool DataManager::getGoodEndFlag() { return readBool("GoodEndKey"); }

void DataManager::setBadEndFlag(bool flag) { writeBool("BadEndKey", flag, false); }
bool DataManager::getBadEndFlag() { return readBool("BadEndKey"); }

void DataManager::setTweetStage03Flag(bool flag) { writeBool("TweetStage03", flag, false); }
bool DataManager::getTweetStage03Flag() { return readBool("TweetStage03"); }

void DataManager::setTweetStage06Flag(bool flag) { writeBool("TweetStage06", flag, false); }
bool DataManager::getTweetStage06Flag() { return readBool("TweetStage06"); }

void DataManager::setSelectSceneOpenFlag(bool flag) { writeBool("SelectSceneOpenFlag", flag, false); }

}  // namespace common
