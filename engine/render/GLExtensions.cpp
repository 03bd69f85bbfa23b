/*
 * Wraps OpenGL ES extension functions for vertex array objects and buffer mapping. Each wrapper
 * fetches its pointer from a function-local static, which asks the platform once and then keeps
 * the answer, null included. The first call should therefore come when the platform can already
 * resolve the names.
 */
#include "engine/render/GLExtensions.h"

#include <algorithm>

#include "engine/render/GLProcAddress.h"

namespace engine::glext {

namespace {

template <class Fn>
Fn load(const char* name) {
    return reinterpret_cast<Fn>(platform::getGLProcAddress(name));
}

PFNGLGENVERTEXARRAYSOESPROC genVertexArraysProc() {
    static const auto fn = load<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    return fn;
}
PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayProc() {
    static const auto fn = load<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    return fn;
}
PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysProc() {
    static const auto fn = load<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    return fn;
}
PFNGLMAPBUFFEROESPROC mapBufferProc() {
    static const auto fn = load<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    return fn;
}
PFNGLUNMAPBUFFEROESPROC unmapBufferProc() {
    static const auto fn = load<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
    return fn;
}

}  // namespace

void genVertexArrays(GLsizei count, GLuint* arrays) {
    if (auto fn = genVertexArraysProc()) {
        fn(count, arrays);
    } else if (count > 0) {
        // Without the extension the caller still gets defined names: 0, which GL reserves for the
        // default vertex array.
        std::fill(arrays, arrays + count, 0u);
    }
}

void bindVertexArray(GLuint array) {
    if (auto fn = bindVertexArrayProc()) fn(array);
}

void deleteVertexArrays(GLsizei count, const GLuint* arrays) {
    if (auto fn = deleteVertexArraysProc()) fn(count, arrays);
}

void* mapBuffer(GLenum target, GLenum access) {
    auto fn = mapBufferProc();
    return fn ? fn(target, access) : nullptr;
}

bool unmapBuffer(GLenum target) {
    auto fn = unmapBufferProc();
    // GL itself can answer GL_FALSE, when the buffer's contents were lost while mapped; the caller
    // must then fill it again.
    return fn ? fn(target) == GL_TRUE : false;
}

}  // namespace engine::glext
