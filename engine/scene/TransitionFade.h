#pragma once

#include "engine/core/Types.h"
#include "engine/scene/TransitionScene.h"

namespace engine {

// Covers the outgoing scene with a colour, swaps the scenes behind it at
// the half-way point, then uncovers the incoming scene.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer the fade puts over both scenes.
    static constexpr int FADE_LAYER_TAG = static_cast<int>(0xFADEFADEu);

    // An autoreleased fade of duration seconds to scene through colour.
    // Null when scene is null or is the scene already running; otherwise
    // the transition is returned.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    // Adds the colour layer and starts it: fade in over the first half,
    // swap the scenes, fade out over the second half, finish.
    void onEnter() override;
    // Takes the colour layer away again (without cleanup).
    void onExit() override;

    // The fade colour; its alpha is always 0, the layer starts transparent.
    const Color4B& getFadeColor() const { return _color; }

protected:
    TransitionFade() = default;
    ~TransitionFade() override = default;

    Color4B _color;
};

}  // namespace engine
