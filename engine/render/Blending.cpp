/*
 * Tells from a blend's factors when a draw would change nothing or cover everything, and sets the
 * stacked-shade blend.
 */
#include "engine/render/Blending.h"

#include "engine/render/GL.h"

namespace engine {

bool blendLeavesTargetUnchanged(const BlendFactors& blend, const Color4F& colour) {
    if (colour.a != 0.0f) return false;
    if (blend.dst != GL_ONE_MINUS_SRC_ALPHA && blend.dst != GL_ONE) return false;
    if (blend.src == GL_SRC_ALPHA || blend.src == GL_ZERO) return true;
    // A source weighed by one still adds its colour at alpha 0, so (0.5, 0, 0, 0) would brighten
    // the target.
    const bool black = colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f;
    return black && (blend.src == GL_ONE || blend.src == GL_ONE_MINUS_DST_ALPHA || blend.src == GL_DST_ALPHA);
}

bool blendReplacesTarget(const BlendFactors& blend, float alpha) {
    if (blend == BlendFactors::DISABLED) return true;
    return alpha == 1.0f && (blend == BlendFactors::STRAIGHT_ALPHA || blend == BlendFactors::PREMULTIPLIED_ALPHA);
}

void blendAsStackedShades(float opacityOfBoth) {
    glBlendColor(0.0f, 0.0f, 0.0f, opacityOfBoth);
    // At a constant alpha of 0.75 the colour becomes 0.75 source plus 0.25 target.
    glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_ONE, GL_ONE_MINUS_CONSTANT_ALPHA);
}

}  // namespace engine
