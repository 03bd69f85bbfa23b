#include "Classes/Common/TextBoxPictures.h"

#include <algorithm>
#include <set>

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

// What the last call kept, so that the next can lift what it no longer needs.
std::vector<std::string>& keptPictures() {
    static std::vector<std::string> kept;
    return kept;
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

}  // namespace

std::vector<std::string> textBoxPicturesFor(int stage) {
    std::vector<std::string> pictures = engine::scenefile::picturesNamedIn({kTextBoxFile, kItemPopupFile});
    engine::FileUtils* files = engine::FileUtils::getInstance();
    auto addSheet = [&](const std::string& sheet) {
        const engine::ValueMap frames = files->getValueMapFromFile(files->fullPathForFilename(sheet));
        if (frames.count("frames") == 0) return;
        const std::string picture =
            files->fullPathForFilename(engine::SpriteFrameCache::texturePathOfSheet(frames, sheet));
        if (picture.empty() || std::find(pictures.begin(), pictures.end(), picture) != pictures.end()) return;
        pictures.push_back(picture);
    };
    addSheet(kThumbnailSheet);

    const std::string talkFile = engine::formatString(kStageTextFileFormat, stage);
    if (files->fullPathForFilename(talkFile).empty()) return pictures;
    const std::set<int> talkers = charactersTalkingIn(talkFile);
    if (!talkers.empty()) addSheet(Character::kNameSheet);
    for (int type : talkers) {
        if (const char* sheet = Character::sheetOf(type)) addSheet(sheet);
    }
    return pictures;
}

int prepareTextBoxPictures(int stage) {
    if (textureCache() == nullptr) return 0;
    return keepPicturesAhead(keptPictures(), textBoxPicturesFor(stage));
}

void letTextBoxPicturesGo() { letKeptPicturesGo(keptPictures()); }

}  // namespace common
