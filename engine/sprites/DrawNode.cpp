/*
 * Builds soft-edged and outlined polygons on the CPU and hands them to OpenGL. Each drawPolygon
 * call reserves room and appends triangles to one growing vertex array, which carries over from
 * frame to frame until clear empties it. draw only queues a command holding the transform; the GL
 * work happens later in onDraw, which uploads the array again if _dirty is set and then issues a
 * single draw call. init has to create the GL objects before onDraw can use them.
 */
#include "engine/sprites/DrawNode.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

constexpr auto kStride = static_cast<GLsizei>(sizeof(ShapeVertex));

bool usesVAO() { return Configuration::getInstance()->supportsShareableVAO(); }

// (-y, x) scaled to unit length.
Vec2 unitPerp(const Vec2& v) { return Vec2(-v.y, v.x).getNormalized(); }

ShapeVertex vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord) {
    return ShapeVertex{position, color, TexCoord{texCoord.x, texCoord.y}};
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node == nullptr) return nullptr;
    if (node->init()) {
        node->autorelease();
        return node;
    }
    // No reference has been handed out yet, so a node whose init failed is deleted directly.
    delete node;
    return nullptr;
}

DrawNode::DrawNode() = default;

// Also runs on a node whose init failed: free accepts null, and GL names still at zero are
// skipped.
DrawNode::~DrawNode() {
    std::free(_buffer);
    _buffer = nullptr;
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
    _vbo = 0;
    if (_vao != 0) {
        glext::deleteVertexArrays(1, &_vao);
        // GL itself drops the binding of a deleted vertex array; binding zero through the cache
        // keeps the cache from still naming it.
        GLStateCache::bindVAO(0);
        _vao = 0;
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // Storage comes first because glBufferData below takes its size and contents from it. A
    // failure here returns before any GL name is made.
    if (!ensureCapacity(512)) return false;

    if (usesVAO()) {
        glext::genVertexArrays(1, &_vao);
        GLStateCache::bindVAO(_vao);
    }

    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ShapeVertex)) * _bufferCapacity, _buffer,
                 GL_STREAM_DRAW);
    // The layout is recorded in the vertex array object; without one it is
    // set at every draw, through the state cache, and nothing is enabled
    // behind the cache's back here.
    if (_vao != 0) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexLayout();
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_vao != 0) GLStateCache::bindVAO(0);
    _dirty = true;
    return true;
}

void DrawNode::setVertexLayout() {
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER, so _vbo must be bound before
    // this method is called. The last argument is then a byte offset into that buffer, not an
    // address.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(ShapeVertex, position)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the program as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(ShapeVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(ShapeVertex, texCoord)));
}

bool DrawNode::ensureCapacity(int count) {
    if (count < 0) return false;
    if (_bufferCapacity - _bufferCount >= count) return true;

    // Summed as long long so that it cannot overflow an int. Adding the larger of the two gives
    // enough room in either case: 512 slots with 500 used and 30 wanted grow to 1024, while 600
    // wanted grow them to 1112.
    const long long grown = static_cast<long long>(_bufferCapacity) + std::max(_bufferCapacity, count);
    // Keeps the size in bytes, not just the vertex count, within an int: at 20 bytes each, at most
    // 107374182 vertices.
    if (grown > std::numeric_limits<int>::max() / static_cast<long long>(sizeof(ShapeVertex))) {
        log("DrawNode: %d more vertices would not fit in one buffer", count);
        return false;
    }
    // The result goes to a local first, because a failed realloc leaves the old block valid and
    // still owned by _buffer. On success the block may have moved, so pointers obtained earlier
    // from getBuffer no longer hold.
    auto* buffer =
        static_cast<ShapeVertex*>(std::realloc(_buffer, static_cast<std::size_t>(grown) * sizeof(ShapeVertex)));
    if (buffer == nullptr) {
        log("DrawNode: not enough memory for %lld vertices", grown);
        return false;
    }
    _buffer = buffer;
    _bufferCapacity = static_cast<int>(grown);
    return true;
}

void DrawNode::clear() {
    // Resetting the count is enough: drawPolygon appends at this index and onDraw draws no further
    // than it.
    _bufferCount = 0;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* v, int n, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // Below two vertices the edge loop would write fewer vertices than the
    // count appended, leaving garbage in the buffer.
    if (v == nullptr || n < 2) {
        log("DrawNode::drawPolygon: %d vertices are too few for a polygon", v ? n : 0);
        return;
    }
    // Keeps 9 * n - 6 below from overflowing an int.
    if (n > (std::numeric_limits<int>::max() - 6) / 9) {
        log("DrawNode::drawPolygon: %d vertices are too many", n);
        return;
    }
    // The fan takes 3 * (n - 2) vertices and the edge bands 6 * n, so a quad needs 6 + 24 = 30.
    // The two loops below must write exactly this many.
    const int vertexCount = 9 * n - 6;
    if (!ensureCapacity(vertexCount)) return;

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;

    std::vector<Vec2> offsets(static_cast<std::size_t>(n));
    std::vector<Vec2> normals(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Adding n before the modulo keeps the index from going negative: with four points, corner
        // 0 gets point 3 as its predecessor.
        const Vec2& prev = v[(i - 1 + n) % n];
        const Vec2& next = v[(i + 1) % n];
        // The normals lie to the left of each edge's direction, which is outward for points given
        // clockwise with y up. The code below takes v + offset as the outer side.
        const Vec2 inN = unitPerp(v[i] - prev);
        const Vec2 outN = unitPerp(next - v[i]);
        // The corner's extrusion: its projection on both edge normals is 1.
        const double dot = static_cast<double>(inN.x) * outN.x + static_cast<double>(inN.y) * outN.y;
        // At a right angle dot is 0 and k is 1, so normals (0, 1) and (1, 0) give the offset (1,
        // 1), one unit out from both edges. On a nearly straight run dot nears 1 and k nears 0.5.
        const auto k = static_cast<float>(1.0 / (dot + 1.0));
        offsets[i] = (inN + outN) * k;
        normals[i] = outN;
    }

    const Color4B fill(fillColor);
    const Color4B border(borderColor);
    // Taken after ensureCapacity, which may have moved the buffer.
    ShapeVertex* out = _buffer + _bufferCount;

    // Without an outline the fill stops half a unit short of the edge, where the inner side of the
    // soft fringe begins.
    const float inset = outline ? 0.0f : 0.5f;
    for (int i = 0; i < n - 2; ++i) {
        *out++ = vertex(v[0] - offsets[0] * inset, fill, Vec2::ZERO);
        *out++ = vertex(v[i + 1] - offsets[i + 1] * inset, fill, Vec2::ZERO);
        *out++ = vertex(v[i + 2] - offsets[i + 2] * inset, fill, Vec2::ZERO);
    }

    // The band reaches w to either side of the edge, so an outline is twice borderWidth across and
    // covers the rim of the fill.
    const float w = outline ? borderWidth : 0.5f;
    const Color4B edgeColor = outline ? border : fill;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const Vec2 ai = v[i] - offsets[i] * w;
        const Vec2 aj = v[j] - offsets[j] * w;
        const Vec2 bi = v[i] + offsets[i] * w;
        const Vec2 bj = v[j] + offsets[j] * w;
        // Interpolated across an outline, the coordinate has length 1 at both rims and 0 on the
        // edge itself, so both sides soften. The fringe starts from zero, so only its outer side
        // does.
        const Vec2 inner = outline ? -normals[i] : Vec2::ZERO;
        const Vec2 outer = normals[i];
        *out++ = vertex(ai, edgeColor, inner);
        *out++ = vertex(aj, edgeColor, inner);
        *out++ = vertex(bj, edgeColor, outer);
        *out++ = vertex(ai, edgeColor, inner);
        *out++ = vertex(bi, edgeColor, outer);
        *out++ = vertex(bj, edgeColor, outer);
    }

    _bufferCount += vertexCount;
    _dirty = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the command runs after this call returns. It also
    // captures this, so the node must still exist when the command runs.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    _customCommand.describe = [this, transform](FrameSignature& signature) {
        signature.addProgram(getGLProgram());
        signature.add(transform);
        signature.add(_blendFunc);
        signature.add(_bufferCount);
        // Read when the signature is taken, not when draw was called; the check also guards the
        // _buffer[0] access below.
        if (_buffer != nullptr && _bufferCount > 0) {
            signature.addBytes(_buffer, sizeof(ShapeVertex) * static_cast<std::size_t>(_bufferCount));
            // Where the triangles draw: the box of their corners, moved.
            float minX = _buffer[0].position.x;
            float minY = _buffer[0].position.y;
            float maxX = minX;
            float maxY = minY;
            for (int i = 1; i < _bufferCount; ++i) {
                minX = std::min(minX, _buffer[i].position.x);
                minY = std::min(minY, _buffer[i].position.y);
                maxX = std::max(maxX, _buffer[i].position.x);
                maxY = std::max(maxY, _buffer[i].position.y);
            }
            Rect area;
            if (worldBounds(Rect(minX, minY, maxX - minX, maxY - minY), placement(getGLProgram(), transform), area)) {
                signature.addArea(area);
            } else {
                signature.addWholeWindow();
            }
        }
    };
    renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw(const Mat4& transform, std::uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        // Sends the whole capacity rather than the used part, so a buffer that has grown needs no
        // separate path.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ShapeVertex)) * _bufferCapacity, _buffer,
                     GL_STREAM_DRAW);
        _dirty = false;
    }

    // The vertex array already remembers _vbo from init, so only the other branch has to bind the
    // buffer and set the layout.
    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
    } else {
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexLayout();
    }

    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (Director* director = Director::peekInstance()) {
        director->getRenderer()->addDrawnBatches(1);
        director->getRenderer()->addDrawnVertices(_bufferCount);
    }
}

}  // namespace engine
