#pragma once

// What the random-tap tester sees of the running scene: the buttons a finger
// can use now, where they are on the frame, and the game's ways back to the
// title.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Vec2.h"

namespace engine {
class Director;
class Node;
}  // namespace engine

namespace monkey {

// A tappable node and its box on the frame, in frame pixels from the top
// left (the input script's coordinates).
struct Target {
    const engine::Node* node = nullptr;  // not retained: use within the frame
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    engine::Vec2 centre() const { return engine::Vec2((left + right) / 2.0f, (top + bottom) / 2.0f); }
    // The point at fractions (0 to 1) of the box's width and height.
    engine::Vec2 at(float u, float v) const {
        return engine::Vec2(left + (right - left) * u, top + (bottom - top) * v);
    }
};

// Every menu item and control of the running scene that a tap can reach:
// visible with all its ancestors, enabled (a menu item's menu too), with its
// centre on the frame. In drawing order, what a finger meets last first.
std::vector<Target> tappableTargets(engine::Director* director);

// Where a point of the game's canvas (design pixels from the top left) is on
// the frame.
engine::Vec2 framePointOfCanvas(engine::Director* director, const engine::Vec2& canvas);

// The game's title layer is the running scene's.
bool titleRunning(engine::Director* director);
// A story is being told (the prologue or an ending): taps read it on.
bool storyRunning(engine::Director* director);
// A scene transition is running: the scene coming in may be the title.
bool transitionRunning(engine::Director* director);
// The game is telling something a player can only follow: a story, a
// stage's talk or a scene transition.
bool telling(engine::Director* director);
// A stage's talk box is up: taps read it on (and the stage takes no others).
bool talkShowing(engine::Director* director);
// The class of the running scene's layer (or of the scene itself when it
// holds none, such as a transition), for messages.
std::string runningSceneName(engine::Director* director);

// The back-to-title box's "yes", when the box is up: it lies over
// everything of the stage, a talk included, and takes every tap.
std::optional<Target> backToTitleYes(engine::Director* director);

// The button a player would tap now to head for the title: the back-to-
// title box's "yes", the stage header's home, a result scene's "title", a
// menu's home or back. None when the screen shows none of them.
std::optional<Target> wayToTitle(engine::Director* director);

}  // namespace monkey
