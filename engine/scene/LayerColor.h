#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/BlendProtocol.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/render/CustomCommand.h"
#include "engine/scene/Layer.h"

namespace engine {

// A layer that fills its rectangle with one colour (or, in a subclass, a
// colour per corner). Each draw queues a custom render command whose
// callback draws the rectangle as a triangle strip of four coloured
// vertices in world space.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window; null if init fails.
    static LayerColor* create();
    // These always return the layer: initialising with a colour cannot fail.
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create(const Color4B& color);

    // "<LayerColor | Tag = %d>".
    std::string getDescription() const override;
    // The corners follow the new size.
    void setContentSize(const Size& size) override;
    // Computes the corners in world space and queues the command, unless
    // the layer's blend leaves the target as it was at its colours (a
    // transparent layer: opacity 0, its own or cascaded from a parent).
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    // Transparent black over the window.
    bool init() override;

    // Added after the layer's operations. The factors are read at every
    // draw, so setting them needs no redraw request.
    const BlendFactors& getBlendFunc() const override;
    void setBlendFunc(const BlendFactors& blendFunc) override;

    // Colour, opacity and size; straight-alpha blending, the position-colour
    // program. Always true.
    bool initWithColor(const Color4B& color, float width, float height);
    // Over the window.
    bool initWithColor(const Color4B& color);

    // Corner order for the two arrays below.
    enum Corner { BOTTOM_LEFT = 0, BOTTOM_RIGHT = 1, TOP_LEFT = 2, TOP_RIGHT = 3 };
    const Vec2& getCornerPosition(int corner) const { return _squareVertices[corner]; }
    const Color4F& getCornerColor(int corner) const { return _squareColors[corner]; }
    // As computed by the last draw.
    const Vec3& getCornerInWorld(int corner) const { return _noMVPVertices[corner]; }

protected:
    LayerColor();
    ~LayerColor() override = default;

    // Every corner gets the displayed colour and opacity.
    void updateColor() override;

    // Drawing the layer now would change no pixel.
    bool drawsNothing() const;
    // The layer draws with its position-colour program (not one set by a user).
    bool hasOwnProgram() const;
    // Tells the renderer where the queued command draws, whether it paints
    // there opaquely, so that what it hides is not drawn, and, for one
    // colour, that it may draw only the parts later draws leave in view.
    void declareDrawing(const Mat4& transform);

    // Run by the renderer for the queued command: the whole rectangle, or
    // the given world-space parts of it.
    void onDraw(const Mat4& transform, std::uint32_t flags);
    void onDrawParts(const Mat4& transform, const Rect* parts, std::size_t count);
    // The parts as this layer over a flat one of the colour under just
    // under it, in one pass.
    void onDrawStackedParts(const Mat4& transform, const Rect* parts, std::size_t count, const Color4F& under);
    void drawPartsIn(const Color4F& colour, const Rect* parts, std::size_t count);
    // Sets up the program, the blend and client-side arrays; false without a program.
    bool useProgram(const Mat4& transform);

    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
    std::vector<Vec3> _partVertices;
    std::vector<Color4F> _partColors;
};

}  // namespace engine
