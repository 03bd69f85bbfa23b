#pragma once

namespace engine {

// What a node hands to the renderer during the visit. The node owns the
// command, refills it every frame and keeps it alive until the renderer has
// drawn the frame; the renderer keeps only its address.
class RenderCommand {
public:
    enum class Type {
        NONE = 0,
        QUAD = 1,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
    };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    // The sort key: below 0 draws before the scene, above 0 after it.
    float getGlobalZOrder() const { return _globalOrder; }

protected:
    RenderCommand() = default;

    Type _type = Type::NONE;
    float _globalOrder = 0.0f;
};

}  // namespace engine
