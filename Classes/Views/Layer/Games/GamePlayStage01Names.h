#pragma once

// Stage 1's names for the tags of the objects in the Barn's room (a tap
// reports its object's tag) and for the steps of its script (each named
// for the talk that moved the script there).

namespace GamePlay {

enum class Stage01Tag : int {
    Ziru = 20,
    Bag = 21,
    BoxCloseUp = 22,
    Mouse = 23,
    Box = 31,
};

enum class Stage01Step : int {
    Start = 1,
    ZiruGotThings = 4,  // the mouse comes out when the talk ends
    MouseFound = 5,     // its profile is showing
    Farewell = 7,       // the last talk
};

}  // namespace GamePlay
