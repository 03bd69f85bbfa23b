#pragma once

#include "engine/render/GL.h"

// The vertex-array-object and buffer-mapping entry points, which libGLESv2
// does not export. Each is looked up on its first call. Whether the GPU
// offers them is the configuration's answer; these only make the call, and
// a missing entry point does nothing (or answers null / false) instead of
// jumping through a null pointer.
namespace engine::glext {

void genVertexArrays(GLsizei count, GLuint* arrays);
void bindVertexArray(GLuint array);
void deleteVertexArrays(GLsizei count, const GLuint* arrays);

// Null when the buffer cannot be mapped.
void* mapBuffer(GLenum target, GLenum access);
bool unmapBuffer(GLenum target);

}  // namespace engine::glext
