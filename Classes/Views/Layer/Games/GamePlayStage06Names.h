#pragma once

// Stage 6, the servant's quiz: what the hall's and its rooms' objects
// report when tapped, and the steps of the quiz, each question asked at one
// step and its right answer moving on to the next question's.

namespace GamePlay {

enum class Stage06Tag : int {
    // The witch's hall.
    HallLeftDoor = 20,
    HallServant = 21,
    HallHat = 22,
    HallMouse = 23,
    HallRightDoor = 30,
    // The left room.
    LeftRoomClock = 31,
    LeftRoomMirror = 32,
    LeftRoomTeapot = 33,
    // The right room.
    RightRoomCauldron = 40,
    RightRoomMouse = 41,
    RightRoomZiru = 42,
};

enum class Stage06Step : int {
    Start = 1,
    ServantAsked = 2,  // the quiz is offered when her talk ends
    Question1 = 3,
    Question2 = 4,
    Question3 = 7,
    Question4 = 9,
    Question5 = 11,
    AllAnswered = 14,
    Farewell = 16,  // the last talk
};

}  // namespace GamePlay
