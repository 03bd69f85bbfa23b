#pragma once

// The mice's profile pictures: one large sheet (1206 x 1608 pixels, four
// bytes each once uploaded) of which the profile of a mouse just found shows one picture,
// and a stage can find at most a few mice. Decoding the sheet takes several
// frames' time, too long for the frame in which a mouse is found, so while
// a stage's loading scene waits the loader decodes it and keeps only the
// pictures of the mice that stage can find, each in a small texture of its
// own; the sheet itself is never held. Main thread only.

#include <string>
#include <vector>

namespace common {

// The sheet's property list, and the picture its frames cut.
inline constexpr const char* kProfileSheet = "Plists/Options/CollectionDetaile.plist";
inline constexpr const char* kProfileSheetPicture = "Plists/Options/CollectionDetaile.png";

// The mice a stage can find, by number (the sheet's frames are numbered
// after them); none for a number that is no stage.
std::vector<int> miceFoundIn(int stage);
// The sheet's frame of that mouse's profile.
std::string profileFrameOf(int mouse);

// Has the loader cut the profiles of the stage's mice out of the sheet; a
// later frame uploads them. The profiles an earlier call cut that this
// stage cannot show are let go. Nothing without a director's texture cache.
void prepareProfilePictures(int stage);

// Lets the cut profiles go: the next sweep of unused pictures drops them
// unless a profile still shows one. For the way out of the stages.
void letProfilePicturesGo();

// Lets them go and drops them at once unless a profile shows one: for the
// last stage's end, so that they are gone before the ending's pictures are
// decoded beside the stage's.
void dropProfilePictures();

// The character list's file, and the profile's that opens over it.
inline constexpr const char* kCharacterListFile = "CCB/Options/CharacterList.ccbi";
inline constexpr const char* kListProfileFile = "CCB/Options/CharacterListDetail.ccbi";

}  // namespace common
