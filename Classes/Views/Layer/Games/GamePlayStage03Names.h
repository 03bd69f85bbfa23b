#pragma once

// Stage 3, the bird for the princess: what each place's objects report
// when tapped, and the steps of the errands from the baker to the pawn,
// the cat and back.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"

namespace GamePlay {

enum class Stage03Tag : int {
    // The Barn and its stall.
    BarnEdy = 1,
    BarnStall = 2,
    BarnCupboard = 20,
    BarnBoxCloseUp = 22,
    BarnBox = 31,
    BarnSocket = 32,
    // The phantom forest and its deep forest.
    ForestZiru = 1,
    ForestDeep = 2,
    ForestTree = 3,
    ForestStump1 = 20,
    ForestStump2,
    ForestStump3,
    ForestStump4,
    ForestHollowTree = 24,
    // The king's castle and its throne room.
    CastleThroneRoom = static_cast<int>(CastleOfKingTag::ThroneRoom),
    CastleKing = static_cast<int>(CastleOfKingTag::King),
    CastlePrincess = static_cast<int>(CastleOfKingTag::Princess),
    CastlePawn = static_cast<int>(CastleOfKingTag::Pawn),
    CastleMouse = 24,
    // The frog village and its bakery.
    VillageBakery = 1,
    VillagePawn = 2,
    VillageCat = 3,
    VillageMouse = 4,
    VillageBaker = 20,
};

enum class Stage03Step : int {
    Start = 1,  // the frog village's notice follows
    ZiruSentToBaker = 4,
    BakerSentToPawn = 7,
    PawnSentToCat = 9,
    CatAskedForToy = 11,
    CatGaveHelmet = 14,   // the helmet in the header; the pawn in the village
    PawnGaveWheat = 16,   // the wheat in the header
    BakerGaveBread = 18,  // the bread in the header; the bakery closes behind the black
    BreadTaken = 20,      // the forest's bird talk waits
    BirdInTheTree = 22,
    BirdCaught = 24,
    PrincessGotBird = 26,  // home to the Barn behind the black
    HomeInBarn = 28,
    Farewell = 30,
};

}  // namespace GamePlay
