#pragma once

#include "engine/core/Types.h"

namespace engine {

// What a blend does with a fragment of a colour (in 0 to 1; a vertex colour,
// or a vertex colour times a texel, whose channels can only be smaller),
// so that draws whose effect is known need not be made.

// Blending the fragment leaves the target as it was: a colour of alpha 0
// under a blend that weighs the target by one minus the source alpha (or
// by one), and the source by its alpha, or by one when the colour is black
// (a premultiplied colour of alpha 0).
bool blendLeavesTargetUnchanged(const BlendFactors& blend, const Color4F& colour);

// The fragment replaces the target whatever it held: no blend, or an
// alpha blend of an opaque colour.
bool blendReplacesTarget(const BlendFactors& blend, float alpha);

// The blend of a shade drawn as two stacked shades of one colour: the
// colour weighed by the blend constant's alpha (the two shades' opacity
// together), the target's alpha by the vertex alpha. Sets GL's blend
// state directly; the caller puts back what the state cache holds.
void blendAsStackedShades(float opacityOfBoth);

}  // namespace engine
