#include "Classes/Common/ProfilePictures.h"

#include "engine/core/Director.h"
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

}  // namespace common
