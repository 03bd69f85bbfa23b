#include "engine/scene/LayerColor.h"

#include <algorithm>
#include <new>

#include "engine/core/StringFormat.h"
#include "engine/render/Blending.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

// The corner arrays go to GL as tightly packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float));
static_assert(sizeof(Color4F) == 4 * sizeof(float));

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer == nullptr) return nullptr;
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

LayerColor::LayerColor() = default;

bool LayerColor::init() {
    const Size& winSize = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& winSize = Director::getInstance()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (Layer::init()) {
        _blendFunc = BlendFactors::STRAIGHT_ALPHA;

        _displayedColor.r = _realColor.r = color.r;
        _displayedColor.g = _realColor.g = color.g;
        _displayedColor.b = _realColor.b = color.b;
        _displayedOpacity = _realOpacity = color.a;

        for (Vec2& corner : _squareVertices) corner = Vec2(0.0f, 0.0f);

        updateColor();
        setContentSize(Size(width, height));

        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    }
    return true;
}

std::string LayerColor::getDescription() const { return formatString("<LayerColor | Tag = %d>", _tag); }

const BlendFactors& LayerColor::getBlendFunc() const { return _blendFunc; }

void LayerColor::setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

void LayerColor::setContentSize(const Size& size) {
    _squareVertices[BOTTOM_LEFT] = Vec2(0.0f, 0.0f);
    _squareVertices[BOTTOM_RIGHT] = Vec2(size.width, 0.0f);
    _squareVertices[TOP_LEFT] = Vec2(0.0f, size.height);
    _squareVertices[TOP_RIGHT] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

// Every colour the layer draws with comes through here, a gradient's too.
void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

bool LayerColor::hasOwnProgram() const {
    const GLProgram* program = getGLProgram();
    return program != nullptr &&
           program == GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
}

void LayerColor::declareDrawing(const Mat4& transform) {
    // Only an upright rectangle at depth 0 is told to the renderer: it
    // checks what hides what on the window's plane.
    const Vec3* c = _noMVPVertices;
    const bool upright = c[BOTTOM_LEFT].x == c[TOP_LEFT].x && c[BOTTOM_RIGHT].x == c[TOP_RIGHT].x &&
                         c[BOTTOM_LEFT].y == c[BOTTOM_RIGHT].y && c[TOP_LEFT].y == c[TOP_RIGHT].y;
    for (const Vec3& corner : _noMVPVertices) {
        if (corner.z != 0.0f) return;
    }
    if (!upright || !hasOwnProgram()) return;
    const float minX = std::min(c[BOTTOM_LEFT].x, c[BOTTOM_RIGHT].x);
    const float maxX = std::max(c[BOTTOM_LEFT].x, c[BOTTOM_RIGHT].x);
    const float minY = std::min(c[BOTTOM_LEFT].y, c[TOP_LEFT].y);
    const float maxY = std::max(c[BOTTOM_LEFT].y, c[TOP_LEFT].y);
    _customCommand.setDrawnArea(Rect(minX, minY, maxX - minX, maxY - minY));
    bool opaque = true;
    for (const Color4F& corner : _squareColors) opaque = opaque && blendReplacesTarget(_blendFunc, corner.a);
    _customCommand.setOpaque(opaque);
    // One colour at every corner paints the same wherever the rectangle is
    // cut, so the renderer may leave out what later opaque draws cover (a
    // room's backdrop round its pictures, a pop-up's shade round its panel).
    bool flat = true;
    for (const Color4F& corner : _squareColors) flat = flat && corner == _squareColors[0];
    if (flat) {
        _customCommand.drawParts = [this, transform](const Rect* parts, std::size_t count) {
            onDrawParts(transform, parts, count);
        };
    }
    if (flat && _blendFunc == BlendFactors::STRAIGHT_ALPHA) {
        _customCommand.flatColour = _squareColors[0];
        _customCommand.drawStackedParts = [this, transform](const Rect* parts, std::size_t count,
                                                            const Color4F& under) {
            onDrawStackedParts(transform, parts, count, under);
        };
    }
}

bool LayerColor::drawsNothing() const {
    // Another program may not take its colour from the corners.
    if (!hasOwnProgram()) return false;
    for (const Color4F& corner : _squareColors) {
        if (!blendLeavesTargetUnchanged(_blendFunc, corner)) return false;
    }
    return true;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // The corners go to GL already in world space, so the program needs
    // only the projection.
    for (int i = 0; i < 4; ++i) {
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        Vec4 p = transform * pos;
        _noMVPVertices[i] = Vec3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
    // A layer faded out (a pop-up's base, a fade's colour before it starts)
    // would cost the rasteriser a whole window of pixels for nothing.
    if (drawsNothing()) return;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    // Every draw of the layer, whole or in parts, reads only these.
    _customCommand.describe = [this, transform](FrameSignature& signature) {
        signature.addProgram(getGLProgram());
        signature.add(transform);
        signature.add(_blendFunc);
        signature.add(_noMVPVertices);
        signature.add(_squareColors);
    };
    declareDrawing(transform);
    renderer->addCommand(&_customCommand);
}

bool LayerColor::useProgram(const Mat4& transform) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) return false;
    program->use();
    program->setUniformsForBuiltins(transform);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-side arrays: make sure no buffer object is bound to read from.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    return true;
}

void LayerColor::onDraw(const Mat4& transform, std::uint32_t) {
    if (!useProgram(transform)) return;
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
    if (renderer->measuresFill()) {
        renderer->getFillMeter().addQuad(_noMVPVertices[BOTTOM_LEFT], _noMVPVertices[BOTTOM_RIGHT],
                                         _noMVPVertices[TOP_RIGHT], _noMVPVertices[TOP_LEFT]);
    }
}

void LayerColor::onDrawParts(const Mat4& transform, const Rect* parts, std::size_t count) {
    if (count == 0 || !useProgram(transform)) return;
    drawPartsIn(_squareColors[0], parts, count);
}

void LayerColor::onDrawStackedParts(const Mat4& transform, const Rect* parts, std::size_t count, const Color4F& under) {
    if (count == 0 || !useProgram(transform)) return;
    // A layer of colour l and opacity a, then one of colour u and opacity b,
    // leave x * o + d * (1 - o) in the colour channels, with
    // o = 1 - (1 - a)(1 - b) and x = (u * b + l * a * (1 - b)) / o, and
    // b * b + a * a * (1 - b) + d * (1 - o) in the target's alpha. The
    // blend's constant gives the colour its factor o, and the vertex alpha
    // what the two add to the target's alpha.
    const float a = under.a;
    const float b = _squareColors[0].a;
    const float both = 1.0f - (1.0f - a) * (1.0f - b);
    if (!(both > 0.0f)) return;  // two layers that add nothing
    const auto mixed = [&](float upper, float lower) { return (upper * b + lower * a * (1.0f - b)) / both; };
    const Color4F& upper = _squareColors[0];
    const Color4F colour(mixed(upper.r, under.r), mixed(upper.g, under.g), mixed(upper.b, under.b),
                         b * b + a * a * (1.0f - b));
    blendAsStackedShades(both);
    drawPartsIn(colour, parts, count);
    // Back to the blend the state cache holds (useProgram set it).
    glBlendFunc(_blendFunc.src, _blendFunc.dst);
}

void LayerColor::drawPartsIn(const Color4F& colour, const Rect* parts, std::size_t count) {
    // Two triangles a part, in one draw.
    _partVertices.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 bl(parts[i].getMinX(), parts[i].getMinY(), 0.0f);
        const Vec3 br(parts[i].getMaxX(), parts[i].getMinY(), 0.0f);
        const Vec3 tl(parts[i].getMinX(), parts[i].getMaxY(), 0.0f);
        const Vec3 tr(parts[i].getMaxX(), parts[i].getMaxY(), 0.0f);
        _partVertices.insert(_partVertices.end(), {bl, br, tl, br, tr, tl});
    }
    _partColors.assign(_partVertices.size(), colour);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _partVertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _partColors.data());
    const auto vertices = static_cast<GLsizei>(_partVertices.size());
    glDrawArrays(GL_TRIANGLES, 0, vertices);

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(vertices);
    if (renderer->measuresFill()) {
        for (std::size_t i = 0; i < _partVertices.size(); i += 6) {
            renderer->getFillMeter().addQuad(_partVertices[i], _partVertices[i + 1], _partVertices[i + 4],
                                             _partVertices[i + 2]);
        }
    }
}

}  // namespace engine
