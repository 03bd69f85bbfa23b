/*
 * Carries a node's quads together with the texture, blend and program state they are drawn under,
 * and reduces that state to a hash by which the renderer merges neighbouring commands. A node
 * calls init before queueing the command. The renderer may then sign it through describe, and
 * calls useMaterial while drawing when the id is 0 or differs from the last one set.
 */
#include "engine/render/QuadCommand.h"

#include <xxhash.h>

#include <algorithm>

#include "engine/render/FrameSignature.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Quad.h"

namespace engine {

namespace {
// Fixes the byte order, so the hashed key doesn't depend on the processor: 258 (0x0102) is written
// as 2, 1, 0, 0.
void putLittleEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}
}  // namespace

QuadCommand::QuadCommand() { _type = Type::QUAD; }

void QuadCommand::init(float globalZOrder, GLuint texture, GLProgramState* programState, BlendFactors blend,
                       Quad* quads, ssize_t quadCount, const Mat4& modelView) {
    _globalOrder = globalZOrder;
    // Drops the previous fill's opaque, window-checked and drawn-area flags, so a node must set
    // them after init.
    clearDrawing();
    _untinted = false;
    _quads = quads;
    _quadCount = quadCount;
    _modelView = modelView;

    if (texture != _texture || blend != _blend || programState != _programState) {
        _texture = texture;
        _blend = blend;
        _programState = programState;
        generateMaterialId();
    }
}

void QuadCommand::generateMaterialId() {
    if (_programState && _programState->getUniformCount() > 0) {
        _materialId = 0;
        return;
    }
    const GLProgram* program = _programState ? _programState->getGLProgram() : nullptr;
    // Four 4-byte fields fill the key exactly, leaving no uninitialised byte to be hashed.
    std::uint8_t key[16];
    putLittleEndian(key, program ? program->getProgram() : 0);
    putLittleEndian(key + 4, _texture);
    putLittleEndian(key + 8, _blend.src);
    putLittleEndian(key + 12, _blend.dst);
    _materialId = XXH32(key, sizeof(key), 0);
}

void QuadCommand::describe(FrameSignature& signature) const {
    describeCommon(signature);
    signature.addTexture(_texture);
    signature.add(_blend);
    signature.addProgramState(_programState);
    signature.add(_modelView);
    signature.add(_untinted);
    // Null quads or a negative count become 0; cast to size_t, -1 would make the byte length below
    // enormous.
    const ssize_t count = _quads != nullptr ? std::max<ssize_t>(_quadCount, 0) : 0;
    signature.add(count);
    signature.addBytes(_quads, sizeof(Quad) * static_cast<std::size_t>(count));
}

void QuadCommand::useMaterial() const {
    GLStateCache::bindTexture2D(_texture);
    GLStateCache::blendFunc(_blend.src, _blend.dst);
    if (_programState) _programState->apply(_modelView);
}

}  // namespace engine
