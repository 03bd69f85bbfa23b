/*
 * Creates sprite frames and keeps their geometry in both pixels and points. The factories allocate
 * a frame, run one of the init methods and return it autoreleased, or null. The init methods all
 * end in storePixelValues, which derives the points from the pixels. A frame either holds its
 * texture or looks it up by file name when asked, so creating one by name loads no image.
 */
#include "engine/sprites/SpriteFrame.h"

#include <new>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Takes ownership of the frame. Callers compute ok as "frame && init", so a failed allocation
// arrives as null and false and is caught by the first test.
SpriteFrame* autoreleasedOrNull(SpriteFrame* frame, bool ok) {
    if (frame == nullptr) return nullptr;
    if (!ok) {
        delete frame;
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

// Read anew on each call, so frames that already exist keep their old point values when the factor
// changes. It must not be zero, because storePixelValues divides by it.
float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

}  // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    return autoreleasedOrNull(frame, frame && frame->initWithTexture(texture, rect));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    return autoreleasedOrNull(
        frame, frame && frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels));
}

SpriteFrame* SpriteFrame::createWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                                    const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    return autoreleasedOrNull(frame, frame && frame->initWithTextureFilename(filename, rectInPixels, rotated,
                                                                             offsetInPixels, originalSizeInPixels));
}

SpriteFrame::~SpriteFrame() = default;

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const float scale = contentScale();
    // Converts points to pixels so that both overloads share one path; storePixelValues divides
    // again. At scale 2 a width of 30 points is stored as 60 pixels and 30 points.
    const Rect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);
    return initWithTexture(texture, inPixels, false, Vec2(0, 0), inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // A null texture is accepted and init still returns true; getTexture then falls back to the
    // file name, if there is one.
    setTexture(texture);
    storePixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Only the name is stored. A missing image does not fail here but shows up later in
    // getTexture.
    _textureFilename = filename;
    storePixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

void SpriteFrame::storePixelValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                                   const Size& originalSizeInPixels) {
    // Nothing is rounded: at scale 2 an offset of (5, -3) pixels becomes (2.5, -1.5) points. Width
    // and height are stored as given, also for a rotated frame.
    const float scale = contentScale();
    _rectInPixels = rectInPixels;
    _rotated = rotated;
    _offsetInPixels = offsetInPixels;
    _originalSizeInPixels = originalSizeInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                 rectInPixels.size.height / scale);
    _offset = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    _originalSize = Size(originalSizeInPixels.width / scale, originalSizeInPixels.height / scale);
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (copy == nullptr) return nullptr;
    // Passes the pixel values on, so the copy's points are computed with the current scale factor
    // and can differ from this frame's if the factor has changed since.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    // Copies the held texture without loading one; if it is null, the copy looks its texture up by
    // name as this frame does.
    copy->setTexture(_texture.get());
    copy->autorelease();
    return copy;
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture) return _texture.get();
    if (!_textureFilename.empty()) {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        // The result is not stored in _texture, so getHeldTexture stays null and the next call
        // asks the cache again.
        if (cache) return cache->addImage(_textureFilename);
    }
    return nullptr;
}

// A held texture takes precedence over the file name, which is kept; setting null makes getTexture
// use the name again.
void SpriteFrame::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    _texture = texture;
}

}  // namespace engine
