#pragma once

// How the game's scenes are made and left: a scene holds one layer, and a
// change of scene fades through black.

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace common {

// A new scene whose only child is the layer; null when the layer is null or
// the scene cannot be made.
engine::Scene* sceneHolding(engine::Node* layer);

// Replaces the running scene with a fade through black of that many
// seconds into the scene. A null scene is logged and replaces nothing;
// returns whether the fade was started.
bool fadeToScene(float seconds, engine::Scene* scene);

}  // namespace common
