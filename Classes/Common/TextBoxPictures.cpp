#include "Classes/Common/TextBoxPictures.h"

#include <algorithm>
#include <set>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TypewriterTalk.h"
#include "Classes/Views/Sprite/Character.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

namespace {

// The boxes, kept through every stage, and the stage's talkers, let go when
// its talks are over.
KeptPictures& keptBoxes() {
    static KeptPictures kept;
    return kept;
}
KeptPictures& keptTalkers() {
    static KeptPictures kept;
    return kept;
}

// Adds the picture a sprite sheet's frames cut, when it is not there yet.
void addSheetPicture(std::vector<std::string>& pictures, const std::string& sheet) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const engine::ValueMap frames = files->getValueMapFromFile(files->fullPathForFilename(sheet));
    if (frames.count("frames") == 0) return;
    const std::string picture = files->fullPathForFilename(engine::SpriteFrameCache::texturePathOfSheet(frames, sheet));
    if (picture.empty() || std::find(pictures.begin(), pictures.end(), picture) != pictures.end()) return;
    pictures.push_back(picture);
}

// The character types the talks of the file give pictures, each once.
std::set<int> charactersTalkingIn(const std::string& file) {
    std::set<int> types;
    const engine::ValueMap talks = engine::FileUtils::getInstance()->getValueMapFromFile(file);
    for (const auto& [key, value] : talks) {
        if (value.getType() != engine::Value::Type::MAP) continue;
        if (std::optional<Typewriter::Talk> talk = Typewriter::readTalk(talks, key, file)) {
            for (const auto& [slot, type] : talk->characters) types.insert(type);
        }
    }
    return types;
}

// The boxes' pictures and the thumbnails' sheet, which every stage opens.
std::vector<std::string> boxPictures() {
    std::vector<std::string> pictures = engine::scenefile::picturesNamedIn({kTextBoxFile, kItemPopupFile});
    addSheetPicture(pictures, kThumbnailSheet);
    return pictures;
}

// Adds the name plates' sheet and the sheets of the characters the stage's
// talks show.
void addTalkerPictures(std::vector<std::string>& pictures, int stage) {
    const std::string talkFile = engine::formatString(kStageTextFileFormat, stage);
    if (engine::FileUtils::getInstance()->fullPathForFilename(talkFile).empty()) return;
    const std::set<int> talkers = charactersTalkingIn(talkFile);
    if (!talkers.empty()) addSheetPicture(pictures, Character::kNameSheet);
    for (int type : talkers) {
        if (const char* sheet = Character::sheetOf(type)) addSheetPicture(pictures, sheet);
    }
}

}  // namespace

std::vector<std::string> textBoxPicturesFor(int stage) {
    std::vector<std::string> pictures = boxPictures();
    addTalkerPictures(pictures, stage);
    return pictures;
}

int prepareTextBoxPictures(int stage) {
    if (textureCache() == nullptr) return 0;
    std::vector<std::string> talkers;
    addTalkerPictures(talkers, stage);
    return keptBoxes().ask(boxPictures()) + keptTalkers().ask(talkers);
}

void letTextBoxPicturesGo() {
    keptBoxes().letGo();
    keptTalkers().letGo();
}

void letTalkersGo() { keptTalkers().letGo(); }

}  // namespace common
