#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"

namespace engine {

class Texture2D;

// One image of a sprite sheet: a rectangle of a texture, whether it is
// stored there rotated by 90 degrees clockwise, how far the trimmed image's
// centre lies from the untrimmed image's centre, and the untrimmed size.
// Every value is kept in texture pixels and in points (pixels divided by the
// director's content scale factor at the moment the frame was initialised).
// Immutable after init except for setTexture.
class SpriteFrame : public Ref, public Clonable {
public:
    // rect in points; not rotated, no offset, untrimmed.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // Every value in pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    // A frame that loads its texture by name on every getTexture.
    static SpriteFrame* createWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    SpriteFrame() = default;
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                         const Size& originalSizeInPixels);
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    // A new autoreleased frame with the same values, sharing the texture.
    SpriteFrame* clone() const override;

    // The held texture; else, with a file name, the texture cache's texture
    // of that name (not kept); else null.
    Texture2D* getTexture();
    // The texture the frame holds, without loading one by file name.
    const Texture2D* getHeldTexture() const { return _texture.get(); }
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

private:
    void storePixelValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                          const Size& originalSizeInPixels);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    RefPtr<Texture2D> _texture;
    std::string _textureFilename;
};

}  // namespace engine
