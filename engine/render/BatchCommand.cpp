/*
 * Sets up, describes and draws a command whose quads come from a stored callback, which runs last
 * so that it draws with the program, texture and blend bound just before it.
 */
#include "engine/render/BatchCommand.h"

#include <utility>

#include "engine/render/FrameSignature.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"

namespace engine {

void BatchCommand::init(float globalZOrder, GLProgram* program, BlendFactors blend, GLuint texture,
                        std::function<void()> drawQuads, const Mat4& modelView) {
    _globalOrder = globalZOrder;
    _program = program;
    _blend = blend;
    _texture = texture;
    _drawQuads = std::move(drawQuads);
    // The atlas form of init calls this one first and sets both callbacks afterwards, so clearing
    // them here keeps a reused command from describing or bounding an earlier atlas.
    _describeQuads = nullptr;
    _boundQuads = nullptr;
    _modelView = modelView;
}

void BatchCommand::describe(FrameSignature& signature) const {
    describeCommon(signature);
    signature.addProgram(_program);
    signature.add(_blend);
    signature.addTexture(_texture);
    signature.add(_modelView);
    if (_describeQuads) {
        _describeQuads(signature);
    } else {
        signature.setUndescribed();
    }
}

void BatchCommand::execute() {
    if (_program) {
        _program->use();
        _program->setUniformsForBuiltins(_modelView);
    }
    GLStateCache::bindTexture2D(_texture);
    GLStateCache::blendFunc(_blend.src, _blend.dst);
    if (_drawQuads) _drawQuads();
}

}  // namespace engine
