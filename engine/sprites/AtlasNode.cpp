/*
 * Keeps a texture atlas cut into equal tiles and sends its leading quads to the renderer as one
 * command. The atlas exists only after initWithTexture has succeeded; until then getTexture
 * answers null, and setTexture and draw do nothing. Whether the texture has premultiplied alpha
 * decides if the colour is scaled by the opacity. Changes of colour, opacity or that flag
 * therefore all meet in setColor, which starts from the unscaled colour.
 */
#include "engine/sprites/AtlasNode.h"

#include "engine/core/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"

namespace engine {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() = default;

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // A tile without area cuts no grid, and every tile index would divide
    // by the tiles per row.
    if (tileWidth <= 0 || tileHeight <= 0) {
        log("AtlasNode: tile size %d x %d refused: both sides must be above 0", tileWidth, tileHeight);
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;

    auto atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        return false;
    }
    // Stored only once its own init has succeeded, so a refused capacity leaves a new node without
    // an atlas.
    _textureAtlas = std::move(atlas);

    // Needs the atlas in place, as it looks at the atlas's texture. It can only switch to straight
    // alpha, which is why the premultiplied blend is set beforehand.
    updateBlendFunc();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
    // Comes after the tile size and the atlas are stored, since the count is worked out from both.
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::updateAtlasValues() {}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) {
        // No grid to cut; a zero tile would divide by zero.
        _itemsPerRow = 0;
        _itemsPerColumn = 0;
        return;
    }
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The casts drop a partial tile at the edge: a texture 100 wide with tiles of 32 gives 3 per
    // row, and the last 4 are not counted.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

// The tile counts stay as they were; calculateMaxItems works them out again for the new texture.
void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (!texture || !texture->hasPremultipliedAlpha()) _blendFunc = BlendFactors::STRAIGHT_ALPHA;
}

void AtlasNode::setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

const BlendFactors& AtlasNode::getBlendFunc() const { return _blendFunc; }

// While colours are premultiplied, the base class holds the scaled colour, so the one the caller
// set is returned instead.
const Color3B& AtlasNode::getColor() const {
    if (_isOpacityModifyRGB) return _colorUnmodified;
    return Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    Color3B modified = color;
    _colorUnmodified = color;
    if (_isOpacityModifyRGB) {
        // Integer division rounds down: a red of 200 at opacity 128 is stored as 200 * 128 / 255 =
        // 100.
        const int opacity = _displayedOpacity;
        modified.r = static_cast<std::uint8_t>(color.r * opacity / 255);
        modified.g = static_cast<std::uint8_t>(color.g * opacity / 255);
        modified.b = static_cast<std::uint8_t>(color.b * opacity / 255);
    }
    Node::setColor(modified);
}

void AtlasNode::setOpacity(std::uint8_t opacity) {
    Node::setOpacity(opacity);
    // Scales again from the colour as set, since scaling the stored result would darken it further
    // with each change. It follows the base call because setColor reads the displayed opacity.
    if (_isOpacityModifyRGB) setColor(Color3B(_colorUnmodified));
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read before the flag changes, because getColor chooses its source by the flag. Setting it
    // again afterwards stores it scaled or unscaled to match the new value.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

bool AtlasNode::isOpacityModifyRGB() const { return _isOpacityModifyRGB; }

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t) {
    if (!_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // The renderer reads as many quads as it is told: never more than the
    // atlas holds.
    ssize_t count = _quadsToDraw;
    if (count > _textureAtlas->getCapacity()) count = _textureAtlas->getCapacity();
    if (count < 0) count = 0;
    // A null texture is passed as name 0. The command is a member because the renderer is given
    // its address, which has to stay valid after this call returns.
    _quadCommand.init(getGlobalZOrder(), texture ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
