#pragma once

// How the game's scenes are made, timed and left: a scene holds one layer,
// waits are actions on a node, and a change of scene fades through black.

#include <functional>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace common {

// A new scene whose only child is the layer; null when the layer is null or
// the scene cannot be made.
engine::Scene* sceneHolding(engine::Node* layer);

// Calls the function once, that many seconds from now, through an action on
// the node: it waits while the node is paused and never comes once the node
// has been cleaned up.
void runAfter(engine::Node* node, float seconds, std::function<void()> call);

// Replaces the running scene with a fade through black of that many
// seconds into the scene. A null scene is logged and replaces nothing;
// returns whether the fade was started. Of the changes asked for in one
// frame (two fingers on two buttons, a tap and a key) the first wins: the
// director refuses a later one, its scene let go unshown.
bool fadeToScene(float seconds, engine::Scene* scene);

// Whether a scene change was asked for in this frame that the director has
// not made yet: a tap arriving now changes nothing.
bool sceneChangeAsked();

}  // namespace common
