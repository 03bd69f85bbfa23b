/*
 * Draws one indexed mesh with its own texture, blending, depth and culling state. init stores the
 * inputs and drops whatever was derived from old ones; drawing then runs preBatchDraw, batchDraw
 * and postBatchDraw in that order. Where shareable vertex array objects are supported, the buffer
 * and attribute setup is recorded once in _vao and reused; otherwise it is bound afresh for each
 * preBatchDraw.
 */
#include "engine/render/MeshCommand.h"

#include <xxhash.h>

#include "engine/core/Configuration.h"
#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

MeshCommand::MeshCommand() { _type = Type::MESH; }

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalZOrder, GLuint texture, GLProgramState* programState, BlendFactors blend,
                       GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                       ssize_t indexCount, const Mat4& modelView) {
    _globalOrder = globalZOrder;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _modelView = modelView;

    // The VAO records the buffers and the program's attributes: it is built
    // again for new ones.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer || programState != _programState) releaseVAO();
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;

    // The id is hashed again only when one of its inputs changes, so repeating init with the same
    // values costs a few comparisons.
    if (texture != _texture || blend != _blend || programState != _programState) {
        _texture = texture;
        _blend = blend;
        _programState = programState;
        generateMaterialId();
    }
}

// Hashes program, texture and both blend factors, so commands that agree on all four get the same
// id. A missing program counts as 0.
void MeshCommand::generateMaterialId() {
    const GLProgram* program = _programState ? _programState->getGLProgram() : nullptr;
    const std::uint32_t key[4] = {program ? program->getProgram() : 0, _texture, _blend.src, _blend.dst};
    _materialId = XXH32(key, sizeof(key), 0);
}

void MeshCommand::applyRenderState() {
    if (_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        glCullFace(_cullFace);
    }
    if (_depthTestEnabled) {
        glEnable(GL_DEPTH_TEST);
        GLStateCache::markDepthWritten();
    }
    if (_depthWriteEnabled) glDepthMask(GL_TRUE);
}

// Returns to culling off, depth test off and depth writes off, touching only what applyRenderState
// switched on. The enable flags must therefore not change between the two calls.
void MeshCommand::restoreRenderState() {
    if (_cullFaceEnabled) glDisable(GL_CULL_FACE);
    if (_depthTestEnabled) glDisable(GL_DEPTH_TEST);
    if (_depthWriteEnabled) glDepthMask(GL_FALSE);
}

void MeshCommand::preBatchDraw() {
    applyRenderState();
    GLStateCache::bindTexture2D(_texture);
    GLStateCache::blendFunc(_blend.src, _blend.dst);

    // Built at the first draw that needs it, and again after init has released it.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) buildVAO();
    if (_vao) {
        GLStateCache::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_programState) _programState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw() {
    if (_programState) {
        _programState->setUniformVec4("u_color", _displayColor);
        if (_matrixPalette && _matrixPaletteSize > 0) {
            // The callback holds this command's pointer and reads the palette when it is run, so
            // both must still be alive then.
            _programState->setUniformCallback("u_matrixPalette", [this](GLProgram* program, Uniform* uniform) {
                setMatrixPaletteUniform(program, uniform);
            });
        }
        _programState->applyGLProgram(_modelView);
        _programState->applyUniforms();
    }

    // With an element buffer bound, the null pointer is a byte offset: drawing starts at the first
    // index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Director* director = Director::peekInstance()) {
        director->getRenderer()->addDrawnBatches(1);
        // Counts indices, not distinct vertices: a quad of two triangles adds 6.
        director->getRenderer()->addDrawnVertices(static_cast<int>(_indexCount));
    }
}

void MeshCommand::postBatchDraw() {
    restoreRenderState();
    // Tests the same _vao as preBatchDraw did, so what is unbound is what was bound there.
    if (_vao) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::buildVAO() {
    releaseVAO();
    glext::genVertexArrays(1, &_vao);
    GLStateCache::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const std::uint32_t flags = _programState ? _programState->getVertexAttribsFlags() : 0;
    for (GLuint i = 0; i < static_cast<GLuint>(GLStateCache::MAX_ATTRIBUTES); ++i) {
        if (flags & (1u << i)) glEnableVertexAttribArray(i);
    }
    if (_programState) _programState->applyAttributes(false);
    // The element buffer binding is part of the vertex array's state, so it has to be made while
    // _vao is bound. For the same reason the array is unbound first below; clearing the element
    // buffer before that would record 0 in it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao == 0) return;
    glext::deleteVertexArrays(1, &_vao);
    _vao = 0;
    GLStateCache::bindVAO(0);
}

void MeshCommand::setMatrixPaletteUniform(GLProgram*, Uniform* uniform) {
    if (uniform == nullptr) return;
    // The size counts vec4s, not matrices: a size of 12 sends 48 floats.
    glUniform4fv(uniform->location, _matrixPaletteSize, _matrixPalette);
}

}  // namespace engine
