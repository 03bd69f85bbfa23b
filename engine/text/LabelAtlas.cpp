/*
 * Turns a string into one row of equal cells cut from a grid texture, keeping the geometry in the
 * texture atlas of the base node. Setting a text makes room for it, stores it, rebuilds the quads,
 * then updates the node's size and the number of quads to draw. Rebuilding writes positions,
 * texture coordinates and colour together, while a colour change rewrites only the vertex colours
 * of quads already there.
 */
#include "engine/text/LabelAtlas.h"

#include <algorithm>

#include "engine/core/StringFormat.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"

namespace engine {

LabelAtlas* LabelAtlas::create() {
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The byte length of the text is passed as the initial quad capacity. The start character has
    // to be stored before setString, because the rebuild it triggers subtracts it from each byte.
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
    _mapStartChar = static_cast<std::uint8_t>(startCharMap);
    setString(text);
    return true;
}

std::string LabelAtlas::getDescription() const {
    return formatString("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

void LabelAtlas::setString(const std::string& text) {
    const auto length = static_cast<ssize_t>(text.size());
    // The test is against the quads in use, not the capacity, so a text longer than any before
    // resizes to its exact length, while a shorter one skips the resize.
    if (_textureAtlas && _textureAtlas->getTotalQuads() < length && !_textureAtlas->resizeCapacity(length)) {
        // Without room for the quads the old text stays.
        return;
    }
    _string = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // Limits drawing to the new text: after going from 5 characters to 3, the atlas still counts 5
    // quads, and the last two must not show.
    _quadsToDraw = static_cast<int>(length);
}

void LabelAtlas::updateAtlasValues() {
    // An empty grid row would make the division and remainder below divide by zero.
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) return;

    // Never write past the quads the atlas has room for.
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    const auto wide = static_cast<float>(texture->getPixelsWide());
    const auto high = static_cast<float>(texture->getPixelsHigh());
    float cellWidth = static_cast<float>(_itemWidth);
    float cellHeight = static_cast<float>(_itemHeight);
    // Texture coordinates are measured in pixels but the quads in points: at a content scale of 2,
    // a 16-point item samples 32 pixels and is still laid out 16 wide.
    if (!_ignoreContentScaleFactor) {
        const float scale = Director::getInstance()->getContentScaleFactor();
        cellWidth *= scale;
        cellHeight *= scale;
    }
    const auto itemWidth = static_cast<float>(_itemWidth);
    const auto itemHeight = static_cast<float>(_itemHeight);
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        // A character below the first cell wraps around as a byte.
        const auto cell = static_cast<std::uint8_t>(static_cast<std::uint8_t>(_string[i]) - _mapStartChar);
        // With 16 cells per row and a start character of 32, 'A' (65) is cell 33: row 2, column 1.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;
        const float left = static_cast<float>(column) * cellWidth / wide;
        const float right = left + cellWidth / wide;
        const float top = static_cast<float>(row) * cellHeight / high;
        const float bottom = top + cellHeight / high;
        const float x = static_cast<float>(i) * itemWidth;

        Quad& quad = quads[i];
        quad.tl = {{x, itemHeight, 0}, color, {left, top}};
        quad.bl = {{x, 0, 0}, color, {left, bottom}};
        quad.tr = {{x + itemWidth, itemHeight, 0}, color, {right, top}};
        quad.br = {{x + itemWidth, 0, 0}, color, {right, bottom}};
    }
    if (count > 0 && _textureAtlas->getTotalQuads() < count) {
        _textureAtlas->increaseTotalQuadsWith(count - _textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Bounded by the quads in use rather than the capacity, so only quads that have been laid out
    // are recoloured.
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getTotalQuads());
    Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        Quad quad = quads[i];
        quad.tl.color = color;
        quad.bl.color = color;
        quad.tr.color = color;
        quad.br.color = color;
        _textureAtlas->updateQuad(quad, i);
    }
}

}  // namespace engine
