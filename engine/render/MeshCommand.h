/*
 * Holds the state for one indexed mesh draw: GL buffer names, index layout, model-view matrix, and
 * cull, depth and colour settings. The setters only store values and issue no GL calls, so they
 * must run before the draw they are meant for. The program state and matrix palette are held as
 * bare pointers, so their owners must keep them alive until drawing is done.
 */
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/core/Vec4.h"
#include "engine/render/GL.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class GLProgram;
class GLProgramState;
struct Uniform;

// An indexed 3D mesh from its own vertex and index buffers. Consecutive
// meshes of one material share their set-up (preBatchDraw) and tear-down
// (postBatchDraw); each draws with batchDraw.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;
    // The command holds its VAO as a bare GL name; a copy would hold the same name, and releasing
    // one would break the other. Deleting the copy also rules out moving.
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    void init(float globalZOrder, GLuint texture, GLProgramState* programState, BlendFactors blend, GLuint vertexBuffer,
              GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& modelView);

    // None of these setters touches _materialId.
    void setCullFaceEnabled(bool enabled) { _cullFaceEnabled = enabled; }
    void setCullFace(GLenum mode) { _cullFace = mode; }
    void setDepthTestEnabled(bool enabled) { _depthTestEnabled = enabled; }
    void setDepthWriteEnabled(bool enabled) { _depthWriteEnabled = enabled; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // Three vec4 rows per joint; the floats stay the caller's.
    void setMatrixPalette(const float* palette) { _matrixPalette = palette; }
    // Stored apart from the palette pointer: a palette of another length needs both setters
    // called.
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();

    std::uint32_t getMaterialId() const { return _materialId; }
    GLuint getTexture() const { return _texture; }
    // Null until a state is set.
    GLProgramState* getGLProgramState() const { return _programState; }
    const Mat4& getModelView() const { return _modelView; }

protected:
    void applyRenderState();
    void restoreRenderState();
    void buildVAO();
    void releaseVAO();
    void setMatrixPaletteUniform(GLProgram* program, Uniform* uniform);
    void generateMaterialId();

    GLuint _texture = 0;
    GLProgramState* _programState = nullptr;  // not retained
    BlendFactors _blend = BlendFactors::DISABLED;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const float* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    std::uint32_t _materialId = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    // Two bytes an index by default, which reaches vertices 0 to 65535.
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _modelView;
};

}  // namespace engine
