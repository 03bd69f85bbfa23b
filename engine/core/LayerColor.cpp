/*
 * Keeps a rectangle of one colour as four corner positions and four corner colours. The
 * initialisers store the colour and hand the size to setContentSize, which places the corners in
 * the layer's own space; updateColor spreads the displayed colour over them. On each draw the
 * corners are carried through the given transform into _noMVPVertices, while the local ones stay
 * as they were.
 */
#include "engine/core/LayerColor.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/core/StringFormat.h"

namespace engine {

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
    // Without a size of its own the layer takes the window size as it is at this moment; the
    // colour is fully transparent black.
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

        // Real and displayed values start out equal. They must be set before updateColor, which
        // reads the displayed ones.
        _displayedColor.r = _realColor.r = color.r;
        _displayedColor.g = _realColor.g = color.g;
        _displayedColor.b = _realColor.b = color.b;
        _displayedOpacity = _realOpacity = color.a;

        for (Vec2& corner : _squareVertices) corner = Vec2(0.0f, 0.0f);

        updateColor();
        setContentSize(Size(width, height));
    }
    return true;
}

std::string LayerColor::getDescription() const { return formatString("<LayerColor | Tag = %d>", _tag); }

const BlendFactors& LayerColor::getBlendFunc() const { return _blendFunc; }

void LayerColor::setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

// The corners are rebuilt from the size alone, with the bottom left fixed at (0, 0), so any
// earlier corner values are lost.
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[BOTTOM_LEFT] = Vec2(0.0f, 0.0f);
    _squareVertices[BOTTOM_RIGHT] = Vec2(size.width, 0.0f);
    _squareVertices[TOP_LEFT] = Vec2(0.0f, size.height);
    _squareVertices[TOP_RIGHT] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Bytes become fractions of 1, so 255 gives 1.0 and 51 gives 0.2. The colour channels are not
    // multiplied by the opacity, in keeping with the straight-alpha blending chosen at
    // initialisation.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // The corners go to GL already in world space, so the program needs
    // only the projection.
    for (int i = 0; i < 4; ++i) {
        // The layer's _positionZ serves as the depth of all four corners, and w = 1 lets the
        // matrix's translation take effect. Dividing by the resulting w brings the point back to
        // three coordinates even if the matrix has a perspective part.
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        Vec4 p = transform * pos;
        _noMVPVertices[i] = Vec3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, std::uint32_t flags) {}

}  // namespace engine
