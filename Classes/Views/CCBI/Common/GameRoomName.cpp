/*
 * Builds the name plate by reading a scene file, adopting its root and switching the location
 * pictures so that one shows. The file's nodes reach the root's fields through the names bound in
 * its constructor. The plate keeps no pointer to the root: init adds it under kRootTag, and
 * setRoomName looks it up again by that tag.
 */
#include "Classes/Views/CCBI/Common/GameRoomName.h"

#include "Classes/Views/CCBI/Common/PlayFurniture.h"
#include "engine/sprites/Sprite.h"

namespace common {

namespace {
constexpr int kFirstLocation = 1;
}

CCBGameRoomName::CCBGameRoomName() : SceneFileRoot("CCBGameRoomName") {
    bindMember("items", &items);
    bindMember("locationBarn", &locationBarn);
    bindMember("locationBakery", &locationBakery);
    bindMember("locationCastleOfWitch", &locationCastleOfWitch);
    bindMember("locationFrogVillage", &locationFrogVillage);
    bindMember("locationPhantomForest", &locationPhantomForest);
    bindMember("locationCastleOfKing", &locationCastleOfKing);
}

bool GameRoomName::init() {
    if (!engine::Layer::init()) return false;
    if (readAndAdoptRoot<CCBGameRoomName>(this, kSceneFile, "GameRoomName::init", kRootTag, kRootTag) == nullptr) {
        return false;
    }
    setRoomName(kFirstLocation);
    return true;
}

CCBGameRoomName* GameRoomName::getRoot() const { return dynamic_cast<CCBGameRoomName*>(getChildByTag(kRootTag)); }

// Location 3 gives an example: the count runs 1, 2, 3 along the array, so the third picture, the
// castle of the king, is shown and the other four are hidden.
void GameRoomName::setRoomName(int location) {
    CCBGameRoomName* root = getRoot();
    if (root == nullptr) return;
    // In location-tag order, from 1.
    engine::Sprite* const byLocation[] = {root->locationBarn, root->locationPhantomForest, root->locationCastleOfKing,
                                          root->locationFrogVillage, root->locationCastleOfWitch};
    int tag = 1;
    for (engine::Sprite* picture : byLocation) {
        // A picture the file did not supply is skipped but still counted, so the later ones keep
        // their numbers.
        if (picture != nullptr) picture->setVisible(tag == location);
        ++tag;
    }
}

}  // namespace common
