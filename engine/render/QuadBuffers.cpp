/*
 * Builds the index pattern and GL buffers that draw quads as two triangles each. buffers[0] holds
 * the vertices and buffers[1] the indices. createWithVAO generates the names and records the
 * layout in a new VAO; upload refills existing names and leaves the attributes alone. Both end
 * with the array and element bindings at 0.
 */
#include "engine/render/QuadBuffers.h"

#include <cstddef>

#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"

namespace engine::QuadBuffers {

namespace {
constexpr std::size_t kQuadBytes = sizeof(Quad);
// Ten quads take 960 bytes of vertices and 120 of indices.
constexpr std::size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);
}  // namespace

// The caller's array must have room for 6 * quadCount indices.
void fillIndices(GLushort* indices, int quadCount) {
    for (int i = 0; i < quadCount; ++i) {
        // Indices are 16-bit: quad 16383 ends at vertex 65535, so 16384 quads is the limit before
        // the numbers wrap to 0.
        const auto first = static_cast<GLushort>(i * 4);
        GLushort* index = indices + static_cast<std::size_t>(i) * 6;
        // Top-left, bottom-left, top-right, then bottom-right, top-right, bottom-left: both wind
        // the same way, so culling treats them alike. Quad 1 gives 4, 5, 6, 7, 6, 5.
        index[0] = first;
        index[1] = static_cast<GLushort>(first + 1);
        index[2] = static_cast<GLushort>(first + 2);
        index[3] = static_cast<GLushort>(first + 3);
        index[4] = static_cast<GLushort>(first + 2);
        index[5] = static_cast<GLushort>(first + 1);
    }
}

// The vertex buffer must be bound first, as the pointers are byte offsets into it. With 2
// components z is skipped and reads as 0; the stride stays the same.
void setVertexLayout(GLint positionComponents) {
    constexpr auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, positionComponents, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, position)));
    // Normalised: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, texCoord)));
}

void upload(const GLuint buffers[2], const Quad* quads, const GLushort* indices, int quadCount) {
    const auto count = static_cast<std::size_t>(quadCount);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Replaces the whole store, so the buffer then holds just quadCount quads.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kQuadBytes), quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The element binding belongs to the bound VAO, so a VAO that must keep its index buffer must
    // not be bound here.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kIndexBytesPerQuad), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void createWithVAO(GLuint* vao, GLuint buffers[2], const Quad* quads, const GLushort* indices, int quadCount,
                   GLint positionComponents) {
    const auto count = static_cast<std::size_t>(quadCount);
    glext::genVertexArrays(1, vao);
    // Bound first, so that it records the attributes and index buffer set below.
    GLStateCache::bindVAO(*vao);

    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kQuadBytes), quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexLayout(positionComponents);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kIndexBytesPerQuad), indices, GL_STATIC_DRAW);

    // Unbound before the index buffer, or the VAO would lose it.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace engine::QuadBuffers
