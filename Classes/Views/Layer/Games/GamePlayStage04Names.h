#pragma once

// Stage 4, the mayor's letter: what each place's objects report when
// tapped, and the steps from the letter to the burnt papers' map.

namespace GamePlay {

enum class Stage04Tag : int {
    // The Barn and its stall.
    BarnStall = 2,
    BarnCupboard = 21,
    BarnBoxCloseUp = 22,
    BarnEdy = 24,
    BarnBox = 31,
    BarnPuzzleBox = 32,
    BarnPapers = 34,
    // The phantom forest and its deep forest.
    ForestDeep = 2,
    ForestStump1 = 20,
    ForestStump2,
    ForestStump3,
    ForestStump4,
    ForestHollowTree = 24,
    // The frog village and its bakery.
    VillageBakery = 1,
    VillageMayor = 2,
    VillageBaker = 20,
    VillageMouse = 21,
};

enum class Stage04Step : int {
    Start = 1,
    MayorGaveLetter = 4,  // the letter for Edy in the header
    EdyReadLetter = 7,    // the puzzle box may be opened
    EdySawPhoto = 9,      // the match may burn the papers
    PapersBurnt = 11,     // the map in the header
    MayorGotMap = 14,     // the last talk
};

}  // namespace GamePlay
