#pragma once

#include <cstdint>

#include "engine/core/Types.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/TextureProtocol.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;
class Texture2D;
class TextureAtlas;

// The base of nodes that draw a grid of equal tiles cut from one texture.
// It owns a texture atlas whose quads a subclass fills (updateAtlasValues),
// knows the tile size and how many tiles fit across and down the texture,
// and draws the first getQuadsToDraw() quads with one quad command.
//
// Subclasses fold the colour into their vertex colours; the node keeps the
// colour as set so that premultiplying it by the opacity can be redone.
class AtlasNode : public Node, public TextureProtocol {
public:
    AtlasNode();
    ~AtlasNode() override;

    // Tile size in points; capacity of the atlas in tiles. A null texture
    // makes a node with no tiles that draws straight-alpha. False, with a
    // log line, for a tile side of 0 or less, and for a capacity the atlas
    // refuses.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    void setOpacity(std::uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // Fills the atlas's quads and sets the quads to draw; nothing here.
    virtual void updateAtlasValues();
    Texture2D* getTexture() const override;
    // Gives the atlas the texture and takes its blend and premultiplication.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blendFunc) override;
    const BlendFactors& getBlendFunc() const override;

    // Tiles across and down the texture, from its size in points (in
    // pixels when the content scale factor is ignored).
    void calculateMaxItems();
    // Takes effect at the next calculateMaxItems().
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    // Straight alpha for a texture without premultiplied alpha.
    void updateBlendFunc();

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = static_cast<int>(quadsToDraw); }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

protected:
    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::BLACK;
    RefPtr<TextureAtlas> _textureAtlas;
    bool _isOpacityModifyRGB = false;
    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    int _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace engine
