#include "Classes/Common/ProfilePictures.h"

#include "Classes/Common/SpriteFrames.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace common {

namespace {
engine::TextureCache* textureCache() {
    engine::Director* director = engine::Director::peekInstance();
    return director != nullptr ? director->getTextureCache() : nullptr;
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

}  // namespace common
