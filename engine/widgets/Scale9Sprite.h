#pragma once

#include <string>

#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
}  // namespace engine

namespace engine::extension {

// One image rectangle stretched to any size without distorting its borders:
// cap insets cut it into nine slices; the corners keep their size, the
// edges stretch along one axis and the centre along both.
//
// Changing the size is cheap (the slices are laid out again at the next
// draw); a new image, frame or cut rebuilds the nine sprites.
//
// The order of the virtual operations below is part of the interface.
class Scale9Sprite : public Node {
public:
    // An empty sprite: no image, draws nothing, ignores colour and opacity.
    static Scale9Sprite* create();
    // Null for a null frame.
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Scale9Sprite* create(const std::string& file);

    ~Scale9Sprite() override;

    // Marks the layout dirty; the slices are placed at the next visit.
    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    // Colour and opacity reach the slices through the cascade; without an
    // image they do nothing.
    void setOpacity(std::uint8_t opacity) override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    bool init() override;

    // A zero rectangle means the whole image; zero cap insets mean the
    // middle third. False when the image cannot be loaded.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Rebuilds the nine slices; every other child is removed too. False
    // when there is no image to cut.
    virtual bool updateSlices(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    // Shows the frame, cut in thirds, at the frame's size. A null frame
    // changes nothing (and says so in the log).
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual Size getOriginalSize() const;
    virtual Size getPreferredSize() const;
    virtual void setPreferredSize(const Size& size);
    // The insets last passed in; zero while the default thirds are in use.
    virtual Rect getCapInsets() const;
    // Re-cuts the image and keeps the content size.
    virtual void setCapInsets(const Rect& capInsets);
    // Each inset setter re-cuts from all four values; all zero means the
    // default thirds. Insets that do not fit the image are clamped to it.
    virtual float getInsetLeft() const;
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() const;
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() const;
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() const;
    virtual void setInsetBottom(float inset);

    // The pieces, for inspection: top-left, top, top-right, left, centre,
    // right, bottom-left, bottom, bottom-right. Null before an image is set.
    enum Slice { TOP_LEFT, TOP, TOP_RIGHT, LEFT, CENTRE, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, SLICE_COUNT };
    Sprite* getSlice(Slice slice) const { return _slices[slice].get(); }
    SpriteBatchNode* getBatchNode() const { return _batchNode.get(); }

protected:
    Scale9Sprite() = default;

    void applyInsets();
    void positionSlices();
    void releaseSlices();

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = false;
    RefPtr<SpriteBatchNode> _batchNode;   // also a child, only carries the texture
    RefPtr<Sprite> _slices[SLICE_COUNT];  // also children
    bool _opacityModifyRGB = false;
    Size _originalSize;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
};

}  // namespace engine::extension
