#pragma once

// Stage 1 is played in the Barn's room: the tags its objects report when
// tapped, and the steps from the first talk to the mouse and the last.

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
