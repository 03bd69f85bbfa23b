/*
 * Fills a layer with a gradient by giving each corner of the rectangle its own colour, leaving the
 * drawing to LayerColor, where GL blends between the corners. The start colour is held as the
 * node's own colour, while the end colour, the two opacities and the direction are kept here.
 * These all meet in updateColor, which rewrites the corner colours that the next draw reads.
 */
#include "engine/scene/LayerGradient.h"

#include <cmath>
#include <new>

#include "engine/core/StringFormat.h"

namespace engine {

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    // Reached with null too, when the allocation failed; deleting null does nothing.
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->initWithColor(start, end, vector)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // These fields must be set before the base call below, because it runs the overridden
    // updateColor, which reads them.
    _endColor.r = end.r;
    _endColor.g = end.g;
    _endColor.b = end.b;
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The node's colour is the start colour; its opacity stays full so that
    // the two opacities above are the gradient's own.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const { return formatString("<LayerGradient | Tag = %d>", _tag); }

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    float h = _alongVector.length();
    // A zero vector has no direction and would divide by zero, so the flat fill from the base call
    // stays.
    if (h == 0.0f) return;

    constexpr float c = 1.4142135f;  // sqrt(2): half the diagonal of the unit square
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches u until |u.x| + |u.y| equals c, so the weights below reach exactly 0 and 1 at
        // opposite corners or edges. Without it, a vector of (0, -1) gives only about 0.15 at the
        // bottom and 0.85 at the top.
        float h2 = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * h2 * c, u.y * h2 * c);
    }

    // The displayed opacity scales both ends: a start opacity of 128 under a displayed 128 gives
    // an alpha of about 0.25.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacity / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, _endOpacity * opacity / 255.0f);

    // A weight of 1 gives the start colour and 0 the end colour.
    auto mix = [&](float t) {
        return Color4F(E.r + (S.r - E.r) * t, E.g + (S.g - E.g) * t, E.b + (S.b - E.b) * t, E.a + (S.a - E.a) * t);
    };
    constexpr float c2 = 2.828427f;
    // With the default vector (0, -1), compressed, u is (0, -c): the bottom corners get 0 and the
    // top ones 1, so the colour runs from start at the top to end at the bottom.
    _squareColors[BOTTOM_LEFT] = mix((u.y + (u.x + c)) / c2);
    _squareColors[BOTTOM_RIGHT] = mix((u.y + (c - u.x)) / c2);
    _squareColors[TOP_LEFT] = mix(((u.x + c) - u.y) / c2);
    _squareColors[TOP_RIGHT] = mix(((c - u.x) - u.y) / c2);
}

void LayerGradient::setStartColor(const Color3B& color) { setColor(color); }

const Color3B& LayerGradient::getStartColor() const { return _realColor; }

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    // Draws read only the stored corner colours, so a changed field has no effect until they are
    // recomputed.
    updateColor();
}

const Color3B& LayerGradient::getEndColor() const { return _endColor; }

void LayerGradient::setStartOpacity(std::uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

std::uint8_t LayerGradient::getStartOpacity() const { return _startOpacity; }

void LayerGradient::setEndOpacity(std::uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

std::uint8_t LayerGradient::getEndOpacity() const { return _endOpacity; }

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

const Vec2& LayerGradient::getVector() const { return _alongVector; }

void LayerGradient::setCompressedInterpolation(bool compress) {
    _compressedInterpolation = compress;
    updateColor();
}

}  // namespace engine
