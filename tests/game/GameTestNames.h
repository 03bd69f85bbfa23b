#pragma once

// Names many game test files use. The game tests are compiled several files
// at a time, so a file-local copy of one of these in each file would clash;
// a file brings in the ones it uses with `using testing_support::kBarn;`.

#include <string>
#include <type_traits>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/game/GameDriver.h"

namespace testing_support {

constexpr int kFrames = GameDriver::kFramesPerSecond;   // one second of frames
constexpr int kSeconds = GameDriver::kFramesPerSecond;  // the same, where a test counts seconds

constexpr const char* kButtonSound = "Sounds/SE/start.mp3";
constexpr const char* kSplash = "Splash::SplashScene";
constexpr const char* kPrologueMusic = "Sounds/BGM/Scenario/prologue.mp3";
constexpr const char* kBadEndMusic = "Sounds/BGM/Scenario/badend.mp3";
constexpr const char* kSecretEndMusic = "Sounds/BGM/Scenario/secretend.mp3";

// The locations' tags, the sub-room's, and the two rooms either side of a
// location's first room.
constexpr int kBarn = GamePlay::kLocationBarn;
constexpr int kForest = GamePlay::kLocationPhantomForest;
constexpr int kCastle = GamePlay::kLocationCastleOfKing;
constexpr int kVillage = GamePlay::kLocationFrogVillage;
constexpr int kWitch = GamePlay::kLocationCastleOfWitch;
constexpr int kSubRoom = GamePlay::kSubRoomTag;
constexpr int kLeftRoom = 11;
constexpr int kRightRoom = 12;

// The header's empty item slot.
constexpr int kEmpty = common::DataManager::kEmptyKeyTag;

// A stage's name for a tag (GamePlayStageNNNames.h) where a helper takes
// the number.
template <typename Tag>
requires std::is_enum_v<Tag>
constexpr int tagOf(Tag tag) { return static_cast<int>(tag); }

// The header tags each column's item with the column's number, 1 to 5.
inline bool tapHeaderColumn(GameDriver& driver, int column) { return driver.tapTag(column); }

inline common::DataManager* data() { return common::DataManager::getInstance(); }

// True when the node is a sprite showing that frame of the frame cache.
inline bool shows(engine::Node* node, const std::string& frameName) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    return sprite != nullptr && frame != nullptr && sprite->isFrameDisplayed(frame);
}

}  // namespace testing_support
