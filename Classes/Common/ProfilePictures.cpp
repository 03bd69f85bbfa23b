#include "Classes/Common/ProfilePictures.h"

#include <string>
#include <vector>

#include "Classes/Common/SpriteFrames.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/ScenePictures.h"

namespace common {

namespace {
engine::TextureCache* textureCache() {
    engine::Director* director = engine::Director::peekInstance();
    return director != nullptr ? director->getTextureCache() : nullptr;
}

std::vector<std::string>& characterListPictures() {
    static std::vector<std::string> kept;
    return kept;
}
}  // namespace

void prepareProfilePictures() {
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return;
    textures->setTextureKept(kProfileSheetPicture, true);
    if (textures->getTextureForKey(kProfileSheetPicture) != nullptr) return;
    textures->addImageAsync(kProfileSheetPicture, nullptr);
}

void letProfilePicturesGo() {
    if (engine::TextureCache* textures = textureCache()) textures->setTextureKept(kProfileSheetPicture, false);
}

void dropProfilePictures() {
    letProfilePicturesGo();
    dropPicturesIfUnused({engine::FileUtils::getInstance()->fullPathForFilename(kProfileSheetPicture)});
}

void prepareCharacterListPictures() {
    keepPicturesAhead(characterListPictures(),
                      engine::scenefile::picturesNamedIn({kCharacterListFile, kListProfileFile}));
}

void letCharacterListPicturesGo() { letKeptPicturesGo(characterListPictures()); }

}  // namespace common
