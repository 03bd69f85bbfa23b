#pragma once

#include "engine/core/Geometry.h"

namespace engine {

class FrameSignature;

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

    // Whether the command paints every pixel of what it draws opaquely,
    // replacing what was there; the renderer skips earlier draws that such
    // a command hides wholly. Its node says so for the frame (the flag is
    // cleared when the command is filled again).
    void setOpaque(bool opaque) { _opaque = opaque; }
    bool isOpaque() const { return _opaque; }

    // Its node has already tested what the command draws against the
    // window and found it there (sprites do, as they draw): the renderer
    // then need not read its quads unless a later opaque draw may hide them.
    void setWindowChecked(bool checked) { _windowChecked = checked; }
    bool isWindowChecked() const { return _windowChecked; }

    // For a custom command that only draws (running it leaves no GL state
    // changed for what follows): the world-space rectangle, at z 0, that it
    // draws within. Without one the renderer takes nothing before the
    // command as hidden, since it may start a clip that limits what later
    // commands draw. Quad commands find theirs from their quads.
    void setDrawnArea(const Rect& area) {
        _drawnArea = area;
        _hasDrawnArea = true;
    }
    bool hasDrawnArea() const { return _hasDrawnArea; }
    const Rect& getDrawnArea() const { return _drawnArea; }

    // Adds what the renderer reads of every command (its kind, order,
    // opacity and drawn area) to the frame's signature.
    void describeCommon(FrameSignature& signature) const;

protected:
    RenderCommand() = default;
    void clearDrawing() {
        _opaque = false;
        _windowChecked = false;
        _hasDrawnArea = false;
    }

    Type _type = Type::NONE;
    float _globalOrder = 0.0f;
    bool _opaque = false;
    bool _windowChecked = false;
    bool _hasDrawnArea = false;
    Rect _drawnArea;
};

}  // namespace engine
