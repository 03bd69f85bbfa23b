#pragma once

// Stage 7, the chest in the Barn: what each place's objects report when
// tapped, the steps from the hall to the verdict, and the branch the finds
// choose the ending by.

namespace GamePlay {

enum class Stage07Tag : int {
    // The Barn and its stall.
    BarnChest = 1,
    BarnStall = 2,
    BarnPadlockedBox = 20,
    BarnShelf = 21,
    BarnBoxCloseUp = 22,
    BarnZiru = 23,
    BarnEdy = 24,
    BarnPicture = 30,
    BarnBox = 31,
    // The witch's castle: the hall, the left room with the closet key and
    // a mouse, the right room with the perfume and a mouse, the closet.
    WitchHall = 1,
    WitchLeftRoom = 20,
    WitchRightRoom = 30,
    WitchLeftRoomMouse = 31,
    WitchClosetKey = 32,
    WitchCloset = 40,
    WitchPerfume = 41,
    WitchRightRoomMouse = 42,
    // The frog village and its bakery.
    VillageBakery = 1,
    VillageBaker = 2,
    VillageMayor = 3,
    // The phantom forest and its deep forest.
    ForestDeep = 2,
    ForestStump1 = 20,
    ForestStump2,
    ForestStump3,
    ForestStump4,
    ForestHollowTree = 24,
    ForestPathToWitch = 25,
};

enum class Stage07Step : int {
    Start = 1,  // the hall's way out shows when it ends
    ArrivedInVillage = 4,
    MayorTold = 5,  // a slow black, then the walk to the Barn
    WalkedToBarn = 6,
    EdyAskedForKey = 7,  // the stall keeps the player until the key is out
    PadlockKeyOut = 9,   // the chest takes the key
    ChestOpened = 11,
    OutfitShown = 12,
    PerfumeShown = 13,
    BackInVillage = 14,  // the black, then the village's verdict
    VillageVerdict = 15,
    Farewell = 16,  // the last talk
};

// How far the player got before the chest, which chooses the ending.
enum class Stage07Branch : int {
    WithoutOutfit = 0,  // the outfit and shoes not both found
    Outfit = 1,         // the outfit and shoes, no perfume
    OutfitAndPerfume = 2,
    OutfitPerfumeAndMayor = 3,  // all found, and the mayor heard
};

}  // namespace GamePlay
