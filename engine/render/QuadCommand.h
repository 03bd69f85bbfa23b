#pragma once

#include <sys/types.h>

#include <cstdint>

#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/render/GL.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class FrameSignature;
class GLProgramState;
struct Quad;

// Textured quads drawn with one texture, program state and blend. Commands
// of equal non-zero material id that follow each other in the queue are
// drawn in one call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();

    // The quads stay the caller's and must live until the frame is drawn.
    // The material id is computed again only when the texture, the program
    // state or the blend changed.
    void init(float globalZOrder, GLuint texture, GLProgramState* programState, BlendFactors blend, Quad* quads,
              ssize_t quadCount, const Mat4& modelView);

    // Binds the texture on unit 0, sets the blend and applies the program
    // state with the command's model-view.
    void useMaterial() const;

    // 0 when the program state carries uniform values: such commands are
    // never merged, since two nodes sharing a program may set them apart.
    std::uint32_t getMaterialId() const { return _materialId; }
    GLuint getTexture() const { return _texture; }
    GLProgramState* getGLProgramState() const { return _programState; }
    BlendFactors getBlendType() const { return _blend; }
    Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _modelView; }

    // Whether the command's program multiplies each texel by its vertex
    // colour and every corner of its quads is full white: the product is
    // the texel. Its node says so for the frame (cleared by init). A draw
    // made only of such commands samples the texture without the product,
    // a cheaper program for a software rasteriser's every fragment.
    void setUntinted(bool untinted) { _untinted = untinted; }
    bool isUntinted() const { return _untinted; }

    // Adds everything the draw reads (texture and its contents, program
    // state, blend, transform, the quads themselves) to the signature.
    void describe(FrameSignature& signature) const;

protected:
    void generateMaterialId();

    std::uint32_t _materialId = 0;
    GLuint _texture = 0;
    GLProgramState* _programState = nullptr;  // not retained
    BlendFactors _blend = BlendFactors::DISABLED;
    Quad* _quads = nullptr;  // not owned
    ssize_t _quadCount = 0;
    Mat4 _modelView;
    bool _untinted = false;
};

}  // namespace engine
