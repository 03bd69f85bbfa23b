#pragma once

#include <string>

namespace engine {
class Director;
}  // namespace engine

// What the frame report names the scene of a frame: the class of the game's
// layer that the running scene holds (the first node of a class of the
// game's, nearest the scene first), or the scene's own class when it holds none; during
// a transition, the transition's class and the scene coming in
// ("engine::TransitionFade > Title::TitleScene").
std::string frameSceneName(engine::Director* director);
