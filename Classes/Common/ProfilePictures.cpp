#include "Classes/Common/ProfilePictures.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SpriteFrames.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

namespace {
// The profile frames the last prepareProfilePictures cut.
KeptPictures& cutProfiles() {
    static KeptPictures cut;
    return cut;
}
}  // namespace

std::vector<int> miceFoundIn(int stage) {
    // Where each stage's layer calls findMouse or shows a profile; the
    // sixth stage's quiz mouse is counted found without a profile.
    static const std::map<int, std::vector<int>> kMice{{1, {1}}, {2, {2, 5}},  {3, {3, 6}}, {4, {4}},
                                                       {5, {7}}, {6, {8, 10}}, {7, {9, 11}}};
    auto found = kMice.find(stage);
    return found != kMice.end() ? found->second : std::vector<int>{};
}

std::string profileFrameOf(int mouse) { return engine::formatString("nezumi_prof_no%d_e.png", mouse); }

void prepareProfilePictures(int stage) {
    if (textureCache() == nullptr) return;
    std::vector<std::string> frames;
    for (int mouse : miceFoundIn(stage)) frames.push_back(profileFrameOf(mouse));
    cutProfiles().cut(kProfileSheet, std::move(frames));
}

void letProfilePicturesGo() { cutProfiles().letGo(); }

void dropProfilePictures() { cutProfiles().letGoAndDrop(); }

}  // namespace common
