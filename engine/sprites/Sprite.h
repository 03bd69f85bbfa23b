#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/render/Quad.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/TextureProtocol.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node that draws one rectangle of a texture: a whole image, a rectangle
// given by hand or a frame of a sprite sheet (possibly stored rotated and
// trimmed). Standing alone it keeps a quad in its own space and queues one
// quad command per frame; inside a batch node it writes its quad, in the
// batch node's space, into the batch node's atlas instead.
//
// The order of the virtual operations is part of the interface: subclasses
// override them and the operations call each other through the table.
class Sprite : public Node, public TextureProtocol {
public:
    // The key under which the shared 2 × 2 white texture is cached.
    static const char* const WHITE_TEXTURE_KEY;

    static Sprite* create();
    // Null, with a log line naming the file, when the file cannot be loaded:
    // the caller decides what a missing image means.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null when the sprite-frame cache does not know the name.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // --- Node operations ---

    // "<Sprite | Tag = %d, TextureID = %d>".
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    // Batched sprites only: recomputes the quad in the batch node's space
    // while dirty and writes it into the atlas.
    void updateTransform() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    // A sprite of the white texture with an empty rectangle.
    bool init() override;

protected:
    void updateColor() override;

public:
    // --- Sprite operations ---

    virtual SpriteBatchNode* getBatchNode() const;
    // Null turns the sprite back into a standalone one with its quad in
    // local space.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    // The whole image of the texture cache's texture for the file (the
    // white texture, with a log line, when the file cannot be loaded).
    virtual void setTexture(const std::string& filename);
    // Null stands for the shared white texture. A batched sprite keeps its
    // batch node's texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override;
    // rect in points.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    // Null, or a name the cache does not know, leaves the sprite unchanged.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame);
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame of what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const;
    virtual SpriteFrame* displayFrame() const;
    // Nothing happens for an unknown animation or an index past its frames.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const;
    virtual void setDirty(bool dirty);
    void setBlendFunc(const BlendFactors& blendFunc) override;
    const BlendFactors& getBlendFunc() const override;

    // --- Inline accessors ---

    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    // Mirror the texture coordinates; a change rebuilds the quad.
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const Quad& getQuad() const { return _quad; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = static_cast<std::int32_t>(atlasIndex); }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }

    // Whether the last frame that moved the sprite found it on screen.
    bool isInsideBounds() const { return _insideBounds; }

protected:
    Sprite();

public:
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // False, with a log line naming the file, when it cannot be loaded.
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

protected:
    // rect in points; fills the quad's texture coordinates.
    virtual void setTextureCoords(Rect rect);
    // Premultiplied or straight alpha after the texture.
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // The transform setters mark the sprite and its sprite descendants
    // dirty, stopping at a sprite already marked.
    void markDirtyAfterTransformChange();
    // The standalone quad's positions from the offset position and rect.
    void setLocalQuadPositions();

    TextureAtlas* _textureAtlas = nullptr;  // the batch node's, not retained
    std::int32_t _atlasIndex = -1;
    SpriteBatchNode* _batchNode = nullptr;  // not retained
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    RefPtr<Texture2D> _texture;
    QuadCommand _quadCommand;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    Quad _quad{};
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;

private:
    // What the quad's corner colours come to under the blend, for the draw
    // decisions below. Every sprite on screen asks each frame, and the
    // colours and the blend rarely change: they are worked out again only
    // when either differs from what they were worked out for (whoever
    // wrote the colours or the blend, a subclass included).
    struct CornerTraits {
        std::uint32_t colours[4] = {};  // bl, br, tl, tr, as the quad holds them
        BlendFactors blend = BlendFactors::DISABLED;
        bool known = false;
        bool ignored = false;   // the blend leaves the target as it was under every corner
        bool white = false;     // every corner full white
        bool replaces = false;  // every corner opaque, under a blend that then replaces the target

        static std::uint32_t word(const Color4B& colour) {
            static_assert(sizeof(Color4B) == sizeof(std::uint32_t));
            std::uint32_t w;
            std::memcpy(&w, &colour, sizeof(w));
            return w;
        }
        bool holdFor(const Quad& quad, const BlendFactors& b) const {
            return known && word(quad.bl.color) == colours[0] && word(quad.br.color) == colours[1] &&
                   word(quad.tl.color) == colours[2] && word(quad.tr.color) == colours[3] && blend == b;
        }
    };
    // Inline: the check that they still hold is all most frames pay.
    const CornerTraits& cornerTraits() const {
        if (!_cornerTraits.holdFor(_quad, _blendFunc)) workOutCornerTraits();
        return _cornerTraits;
    }
    void workOutCornerTraits() const;

    // The three below hold for the plain program only (the caller asks
    // hasPlainProgram once a draw): another program makes its own colour.
    //
    // Whether the quad paints every pixel it covers with the texture's own
    // opaque texels, so that the renderer may skip draws it hides.
    bool paintsOpaquely(const CornerTraits& corners) const;
    // Drawn from full-white corners: each fragment is its texel.
    static bool isUntinted(const CornerTraits& corners) { return corners.white; }
    // Whether the blend leaves every pixel under the quad as it was (its
    // corners or its texture transparent), so that it need not be drawn.
    bool drawsNothing(const CornerTraits& corners) const;
    // The program that multiplies the corners' colour by the texel.
    bool hasPlainProgram() const;

    mutable CornerTraits _cornerTraits;

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

}  // namespace engine
