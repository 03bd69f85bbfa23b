#pragma once

// The mice's profile pictures: one large sheet of which the profile of a
// mouse just found shows one picture. Decoding the sheet takes several
// frames' time, too long for the frame in which a mouse is found, so it is
// decoded off the main thread while a stage's loading scene waits, and kept
// through the loading scenes between stages rather than decoded again for
// each. Main thread only.

namespace common {

// The sheet's property list, and the picture its frames cut.
inline constexpr const char* kProfileSheet = "Plists/Options/CollectionDetaile.plist";
inline constexpr const char* kProfileSheetPicture = "Plists/Options/CollectionDetaile.png";

// Marks the sheet's picture kept and, unless it is cached already, starts
// decoding it on the texture cache's loader thread; a later frame uploads
// it. Nothing without a director's texture cache.
void prepareProfilePictures();

// Lifts the mark: the next sweep of unused pictures drops the sheet unless
// a profile still shows it. For the way out of the stages.
void letProfilePicturesGo();

// Lifts the mark and drops the sheet at once unless a profile shows it: for
// the last stage's end, so that the sheet is gone before the ending's
// pictures are decoded beside the stage's.
void dropProfilePictures();

// The character list and its profiles: the list's own pictures, the sheet
// and what the profile's scene file shows besides it. Building the list
// decoded fifteen files on the main thread, and opening its first profile
// four more (half a second); the list's loading wait has the loader decode
// them instead, kept while the list shows, until
// letCharacterListPicturesGo.
inline constexpr const char* kCharacterListFile = "CCB/Options/CharacterList.ccbi";
inline constexpr const char* kListProfileFile = "CCB/Options/CharacterListDetail.ccbi";
void prepareCharacterListPictures();
void letCharacterListPicturesGo();

}  // namespace common
