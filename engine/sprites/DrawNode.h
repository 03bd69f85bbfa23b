#pragma once

#include <cstdint>

#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/GL.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;

// One vertex of a draw node's buffer: 20 bytes.
struct ShapeVertex {
    Vec2 position;
    Color4B color;
    TexCoord texCoord;
};

static_assert(sizeof(ShapeVertex) == 20, "the vertex layout is shared with GL");

// Accumulates filled, outlined polygons as coloured triangles in its own
// vertex buffer and draws them all in one call when the renderer reaches
// its custom command. The texture coordinates carry the distance from an
// edge, which the program turns into a one-point soft rim.
class DrawNode : public Node {
public:
    static DrawNode* create();

    DrawNode();
    ~DrawNode() override;

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;
    void onDraw(const Mat4& transform, std::uint32_t flags);

    // Appends the polygon: a fan from its first vertex (so only a convex one
    // fills correctly) plus a band along each edge, the outline when the
    // border has width and colour, else a soft fringe in the fill colour.
    // Fewer than two vertices draw nothing.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // Forgets the shapes; the storage stays.
    void clear();
    // Makes room for count more vertices, growing by at least doubling.
    // False, with the buffer unchanged, when the room cannot be had.
    bool ensureCapacity(int count);

    const BlendFactors& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

    int getBufferCapacity() const { return _bufferCapacity; }
    int getBufferCount() const { return _bufferCount; }
    const ShapeVertex* getBuffer() const { return _buffer; }
    bool isDirty() const { return _dirty; }
    GLuint getVertexBuffer() const { return _vbo; }

protected:
    void setVertexLayout();

    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    ShapeVertex* _buffer = nullptr;  // owned, realloc'd
    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    CustomCommand _customCommand;
    bool _dirty = false;
};

}  // namespace engine
