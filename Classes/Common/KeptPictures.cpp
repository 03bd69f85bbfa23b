/*
 * Holds whole pictures through a keep on the texture cache, and frames cut from a sheet through
 * counts on the sprite frame cache. A new request takes hold before the previous one is released;
 * letting go gives up both.
 */
#include "Classes/Common/KeptPictures.h"

#include <algorithm>

#include "Classes/Common/SpriteFrames.h"
#include "engine/core/FileUtils.h"

namespace common {

int KeptPictures::ask(const std::vector<std::string>& pictures) {
    engine::TextureCache* textures = textureCache();
    if (textures == nullptr) return 0;
    // The new keep is taken before the old goes: a picture both name is
    // kept throughout.
    _keep = textures->keep(pictures);
    // Counts only what is queued: three pictures with one already in the cache give 2.
    int queued = 0;
    for (const std::string& picture : _keep.paths()) {
        if (textures->getTextureForKey(picture) != nullptr) continue;
        textures->addImageAsync(picture, nullptr);
        ++queued;
    }
    return queued;
}

// The counts belong to one cache object. Once that cache is replaced, the frames in _cut must not
// be let go on its successor, which never counted them.
bool KeptPictures::cutOnThisCache() const {
    return !_cut.empty() && _cutOn.lock() == engine::SpriteFrameCache::getInstance()->cutCounts().lock();
}

void KeptPictures::cut(const std::string& sheet, std::vector<std::string> frames) {
    auto* sheets = engine::SpriteFrameCache::getInstance();
    if (!cutOnThisCache()) _cut.clear();
    // Going from frames a, b to b, c asks for c, lets a go and leaves b alone.
    const auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
        std::vector<std::string> out;
        for (const std::string& frame : from) {
            if (std::find(in.begin(), in.end(), frame) == in.end()) out.push_back(frame);
        }
        return out;
    };
    // Each frame is asked for once while this keeps it, and what it cut
    // before is let go only after the new ones are asked for.
    sheets->addSpriteFramesCutAsync(sheet, missing(frames, _cut));
    sheets->letCutSpriteFramesGo(missing(_cut, frames));
    _cut = std::move(frames);
    _cutOn = sheets->cutCounts();
    auto* files = engine::FileUtils::getInstance();
    const engine::ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(sheet));
    _sheetPicture = files->fullPathForFilename(engine::SpriteFrameCache::texturePathOfSheet(dictionary, sheet));
}

void KeptPictures::letGo() {
    _keep.release();
    if (cutOnThisCache()) engine::SpriteFrameCache::getInstance()->letCutSpriteFramesGo(_cut);
    _cut.clear();
}

void KeptPictures::letGoAndDrop() {
    // The names are gathered first because letGo clears _cut; the drop comes last, so that this
    // object's own hold is gone by then.
    std::vector<std::string> pictures = _keep.paths();
    for (const std::string& frame : _cut) pictures.push_back(engine::TextureCache::cutKey(_sheetPicture, frame));
    letGo();
    dropPicturesIfUnused(pictures);
}

// With no pictures kept this is true; otherwise the keep must be on the current texture cache. Cut
// frames play no part.
bool KeptPictures::isHeld() const {
    const engine::TextureCache* textures = textureCache();
    return _keep.paths().empty() || (textures != nullptr && _keep.isOn(*textures));
}

}  // namespace common
