#pragma once

#include "engine/core/Types.h"
#include "engine/core/Vec3.h"

namespace engine {

// Texture coordinates of one vertex.
struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

// One vertex of a quad buffer: 24 bytes, position at 0, colour at 12,
// texture coordinates at 16.
struct QuadVertex {
    Vec3 position;
    Color4B color;
    TexCoord texCoord;
};

// Four vertices in the order top-left, bottom-left, top-right,
// bottom-right: the layout of every quad buffer (sprites, atlases,
// particles, labels and the renderer's own).
struct Quad {
    QuadVertex tl;
    QuadVertex bl;
    QuadVertex tr;
    QuadVertex br;
};

static_assert(sizeof(QuadVertex) == 24, "the vertex layout is shared with GL");
static_assert(sizeof(Quad) == 96, "the quad layout is shared with GL");

}  // namespace engine
