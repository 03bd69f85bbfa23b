#pragma once

#include "engine/render/GL.h"
#include "engine/render/Quad.h"

namespace engine::QuadBuffers {

// Two triangles a quad, (top-left, bottom-left, top-right) and
// (bottom-right, top-right, bottom-left) in the vertex order of a quad. Sixteen-bit indices reach 16,384 quads.
void fillIndices(GLushort* indices, int quadCount);

// Points the position (positionComponents of 2 or 3 floats), colour and
// texture-coordinate attributes at the bound array buffer of quads.
void setVertexLayout(GLint positionComponents);

// Uploads quadCount quads and their indices into the two buffers: the quads
// for frequent updates, the indices once. Leaves no buffer bound.
void upload(const GLuint buffers[2], const Quad* quads, const GLushort* indices, int quadCount);

// Makes the vertex array object and the two buffers and records the layout
// in the array object; leaves nothing bound.
void createWithVAO(GLuint* vao, GLuint buffers[2], const Quad* quads, const GLushort* indices, int quadCount,
                   GLint positionComponents);

}  // namespace engine::QuadBuffers
