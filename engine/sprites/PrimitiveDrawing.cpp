#include "engine/sprites/PrimitiveDrawing.h"

#include "engine/core/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/PurgeHooks.h"

namespace engine::PrimitiveDrawing {

namespace {
// Retained while initialised. A plain pointer, not a handle: the purge
// releases it; where no purge ran, a handle would release it at exit, after
// the GL context and the program cache are gone.
GLProgram* g_program = nullptr;
GLint g_colorLocation = -1;
bool g_initialized = false;
}  // namespace

void lazyInit() {
    if (g_initialized) return;
    g_program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (g_program == nullptr) {
        log("PrimitiveDrawing: the uniform-colour program is missing");
        return;
    }
    g_program->retain();
    g_colorLocation = g_program->getUniformLocation("u_color");
    g_initialized = true;
    addPurgeHook(&releaseResources);
}

void releaseResources() {
    if (g_program) g_program->release();
    g_program = nullptr;
    g_colorLocation = -1;
    g_initialized = false;
}

void drawSolidPoly(const Vec2* points, unsigned int count, Color4F color) {
    // A fan needs a triangle; fewer points would draw nothing anyway.
    if (points == nullptr || count < 3) return;
    lazyInit();
    if (!g_initialized) return;

    g_program->use();
    g_program->setUniformsForBuiltins();
    g_program->setUniformFloat4(g_colorLocation, color.r, color.g, color.b, color.a);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    // The points are read from the caller's memory, not from a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));

    if (Director* director = Director::peekInstance()) {
        director->getRenderer()->addDrawnBatches(1);
        director->getRenderer()->addDrawnVertices(static_cast<int>(count));
    }
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color) {
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

}  // namespace engine::PrimitiveDrawing
