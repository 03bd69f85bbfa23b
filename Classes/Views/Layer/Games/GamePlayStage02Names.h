#pragma once

// Stage 2, the rabbit for the king: the tags the Barn's, the forest's and
// the castle's objects report when tapped, and the script's steps from the
// flashback to the throne room.

namespace GamePlay {

enum class Stage02Tag : int {
    // The Barn, its room and the room's two close-ups.
    BarnEdy = 1,
    BarnRoom = 2,
    BarnMouse = 3,
    BarnCart = 20,
    BarnBoxCloseUp = 22,
    BarnBox = 31,
    BarnCarrot = 41,
    // The phantom forest, its deep forest and the burrow.
    ForestBush = 1,
    ForestDeep = 2,
    ForestStump1 = 20,
    ForestStump4 = 23,
    ForestHollowTree = 24,
    ForestBurrow = 31,
    // The king's castle.
    CastleGate = 1,
    CastleMouse = 2,
};

enum class Stage02Step : int {
    BeforeStart = 0,  // the Barn's notice is still showing
    Start = 1,        // the flashback follows behind the black
    Flashback = 2,    // back to the Barn behind the black
    BackInBarn = 3,
    RabbitTracked = 4,
    RabbitCaught = 5,  // the rabbit in the header; the castle's notice follows
    AtCastleGate = 7,  // the throne room behind the black
    Farewell = 9,      // the last talk
};

}  // namespace GamePlay
