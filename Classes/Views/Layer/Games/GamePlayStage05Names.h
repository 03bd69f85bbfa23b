#pragma once

// Stage 5, the way into the witch's castle: what each place's objects
// report when tapped, and the steps from the stumps to the two snakes.

namespace GamePlay {

enum class Stage05Tag : int {
    // The Barn and its stall.
    BarnLadder = 1,
    BarnStall = 2,
    BarnBoxCloseUp = 22,
    BarnEdy = 24,
    BarnBox = 31,
    // The phantom forest and its deep forest.
    ForestMouse = 1,
    ForestDeep = 2,
    ForestStump1 = 20,
    ForestStump2,
    ForestStump3,
    ForestStump4,
    ForestHollowTree = 24,
    ForestPathToWitch = 25,
    ForestZiru = 40,
    // The frog village and its bakery.
    VillageBakery = 1,
    VillageMayor = 2,
    VillageBaker = 20,
    // The witch's hall: under each candle, the ladder standing there, the
    // levers and the pictures.
    WitchUnderLeftCandle = 2,
    WitchUnderRightCandle = 3,
    WitchLeftLadder = 4,
    WitchRightLadder = 5,
    WitchLevers = 6,
    WitchPictures = 7,
};

enum class Stage05Step : int {
    Start = 1,
    StumpSeen = 4,        // Ziru tells of the hollow tree
    ZiruOpensHollow = 7,  // the stumps' things turn from now on
    HollowOpened = 9,     // the stumps wait to be set right
    PathOpened = 11,      // the witch's castle's notice, then the black
    InWitchCastle = 14,
    SnakesOut = 16,  // the last talk
};

}  // namespace GamePlay
