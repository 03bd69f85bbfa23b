#pragma once

#include <sys/types.h>

#include <algorithm>
#include <functional>

#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/render/Damage.h"
#include "engine/render/GL.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class FrameSignature;
class GLProgram;

// Draws a whole texture atlas (a sprite batch node's quads) with one
// program, texture and blend, in its place in the queue.
class BatchCommand : public RenderCommand {
public:
    BatchCommand() { _type = Type::BATCH; }

    // The texture atlas's form: the texture is the atlas's, and execute()
    // has the atlas draw its quads. Compiled where the atlas class is
    // complete, so this header does not depend on it.
    template <class Atlas>
    void init(float globalZOrder, GLProgram* program, BlendFactors blend, Atlas* atlas, const Mat4& modelView) {
        init(
            globalZOrder, program, blend, atlas->getTexture()->getName(), [atlas] { atlas->drawQuads(); }, modelView);
        _describeQuads = [atlas](FrameSignature& signature) { atlas->describe(signature); };
        // The atlas's quads are as the program receives them.
        _boundQuads = [atlas, at = placement(program, modelView)](Rect& bounds) {
            return quadBounds(atlas->getQuads(), static_cast<std::size_t>(std::max<ssize_t>(atlas->getTotalQuads(), 0)),
                              at, bounds);
        };
    }

    // The same with the texture and the drawing call given directly: such a
    // command cannot describe what it draws, and its frame always draws.
    void init(float globalZOrder, GLProgram* program, BlendFactors blend, GLuint texture,
              std::function<void()> drawQuads, const Mat4& modelView);

    // Makes the program current with the built-in uniforms for the stored
    // model-view, binds the texture, sets the blend and draws.
    void execute();

    // Adds the program, blend, texture, transform and the atlas's quads.
    void describe(FrameSignature& signature) const;
    // The world rectangle the atlas's quads lie within; false when it
    // cannot be told (a drawing call given directly, quads off z 0).
    bool bounds(Rect& out) const { return _boundQuads && _boundQuads(out); }

    GLuint getTexture() const { return _texture; }
    GLProgram* getGLProgram() const { return _program; }
    BlendFactors getBlendType() const { return _blend; }
    const Mat4& getModelView() const { return _modelView; }

protected:
    GLuint _texture = 0;
    GLProgram* _program = nullptr;  // not retained
    BlendFactors _blend = BlendFactors::DISABLED;
    std::function<void()> _drawQuads;
    std::function<void(FrameSignature&)> _describeQuads;
    std::function<bool(Rect&)> _boundQuads;
    Mat4 _modelView;
};

}  // namespace engine
