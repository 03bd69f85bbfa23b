/*
 * Keeps one textured quad in step with its node's rectangle, colour and transform, and gets it to
 * the screen. Creation, file loading and frame changes funnel into setTexture and then
 * setTextureRect, in that order, because texture coordinates are fractions of the current
 * texture's size. Standing alone, the sprite has its corners rebuilt at once and draw queues them.
 * Under a batch node, geometry changes set dirty flags instead, and updateTransform later combines
 * the parent's transform with its own and writes the quad to the atlas slot. Colour changes skip
 * that wait when a slot exists.
 */
#include "engine/sprites/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/render/Blending.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/AnimationFrame.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine {

const char* const Sprite::WHITE_TEXTURE_KEY = "/cc_2x2_white_image";

namespace {

// Allocates a sprite, runs init on it, and autoreleases it on success.
template <typename Init>
Sprite* makeSprite(Sprite* sprite, Init init) {
    // The nothrow new in the factories yields null when memory runs out, and that null ends here
    // rather than reaching init.
    if (sprite == nullptr) return nullptr;
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    // A sprite that failed to initialise was never autoreleased or handed out, so it is deleted
    // directly.
    delete sprite;
    return nullptr;
}

// The sprite's texture, or the batch node atlas's while batched.
Texture2D* drawnTexture(TextureAtlas* atlas, Texture2D* own) { return atlas ? atlas->getTexture() : own; }

// The shared 2 × 2 white texture, made on first use; null only when it
// cannot be uploaded.
Texture2D* whiteTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The lookup and the addImage call below must use the same key; otherwise a new texture would
    // be built on each call.
    Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    if (texture != nullptr) return texture;
    // Four pixels of four bytes, 16 in all, with every byte at full. Multiplied by a corner
    // colour, such a texel gives that colour unchanged.
    const unsigned char white[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto image = RefPtr<Image>::adopt(new Image());
    if (image->initWithRawData(white, sizeof(white), 2, 2, 8, false)) {
        texture = cache->addImage(image.get(), Sprite::WHITE_TEXTURE_KEY);
    }
    return texture;
}

// The file's texture, or null with a log line naming the file.
Texture2D* loadTexture(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) log("Sprite: cannot load the image \"%s\"", filename.c_str());
    return texture;
}

}  // namespace

Sprite* Sprite::create() {
    return makeSprite(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return nullptr;
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::Sprite() = default;

// Defaulted here, where Texture2D is a complete type, because the header only declares it and the
// RefPtr member has to release it. The atlas and batch node pointers are not owned, so nothing is
// released for them.
Sprite::~Sprite() = default;

// --- Initialisation ---

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

bool Sprite::initWithTexture(Texture2D* texture) {
    // Without a texture there is no size to take: an empty rectangle.
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// The other init overloads end here. A null texture is accepted and becomes the white one in
// setTexture; a caller that treats a missing image as an error has to check before calling, as
// initWithFile does.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // Cleared before anything else is set up: with a batch node still in place, setTexture
        // would return without storing the texture, and setTextureRect would defer the corner
        // positions.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        // Assigned directly, since setOpacityModifyRGB would recolour the quad at this point.
        // updateBlendFunc settles both this and the blend once the texture is known.
        _opacityModifyRGB = true;
        _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
        _flippedX = _flippedY = false;

        setAnchorPoint(Vec2(0.5f, 0.5f));

        _offsetPosition = Vec2::ZERO;
        _quad = Quad{};
        const Color4B white(255, 255, 255, 255);
        _quad.bl.color = white;
        _quad.br.color = white;
        _quad.tl.color = white;
        _quad.tr.color = white;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

        // The texture goes first because setTextureRect divides by its pixel size to get the
        // coordinates.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // Must come after setBatchNode(nullptr), which clears both flags. Leaving them set means that
    // a sprite put into a batch node straight after creation gets its quad computed by the first
    // updateTransform.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return false;
    // This first pass treats the frame as upright and untrimmed. setSpriteFrame then supplies the
    // rotation, the trim offset and the original size, and lays the quad out again.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = loadTexture(filename);
    // Checked here because initWithTexture would take null as a request for the white texture and
    // report success.
    if (texture == nullptr) return false;
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = loadTexture(filename);
    return texture != nullptr && initWithTexture(texture, rect);
}

// --- Texture ---

void Sprite::setTexture(const std::string& filename) {
    // The sprite exists already: a missing image shows as the white
    // texture rather than leaving the old image in place unnoticed.
    Texture2D* texture = loadTexture(filename);
    if (texture == nullptr) texture = whiteTexture();
    if (texture == nullptr) return;
    setTexture(texture);
    // The rectangle covers the whole new image and is laid out unrotated, replacing whatever part
    // of the previous texture was shown.
    Rect rect;
    rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) texture = whiteTexture();

    // A batched sprite draws with its batch node's texture.
    if (_batchNode) return;

    // Setting the same texture again keeps a blend function chosen by hand; a different texture
    // resets it through updateBlendFunc. The rectangle and coordinates are not touched here, so a
    // caller switching to a texture of another size must follow with setTextureRect.
    if (texture != _texture) {
        _texture = texture;
        updateBlendFunc();
    }
}

Texture2D* Sprite::getTexture() const { return _texture.get(); }

// The blend and the opacity flag have to change together. Premultiplied texels are already scaled
// by their alpha, so the corner colour must be scaled by opacity too; with straight alpha the
// blend does that weighting, and scaling the colour as well would darken a fading sprite twice. No
// texture counts as straight alpha.
void Sprite::updateBlendFunc() {
    if (_texture && _texture->hasPremultipliedAlpha()) {
        setBlendFunc(BlendFactors::PREMULTIPLIED_ALPHA);
        setOpacityModifyRGB(true);
    } else {
        setBlendFunc(BlendFactors::STRAIGHT_ALPHA);
        setOpacityModifyRGB(false);
    }
}

void Sprite::setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

const BlendFactors& Sprite::getBlendFunc() const { return _blendFunc; }

// --- Rectangle and quad ---

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Stored before setTextureCoords runs, which reads it to choose the corner layout.
    _rectRotated = rotated;

    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // Places the trimmed rectangle inside the untrimmed content box. With a 100 × 80 box, a 60 ×
    // 40 rectangle and a trim offset of (5, -3), the lower left corner lands at (5 + 20, -3 + 20)
    // = (25, 17). Flipped in x it lands at -5 + 20 = 15, so the span 25 to 85 becomes 15 to 75,
    // its mirror image within the box.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;

    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) * 0.5f;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) * 0.5f;

    // A batched quad's positions depend on the transforms above it, so they wait for
    // updateTransform. The coordinates just written to the quad reach the atlas in that same
    // update.
    if (_batchNode) {
        setDirty(true);
    } else {
        setLocalQuadPositions();
    }
}

void Sprite::setLocalQuadPositions() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    // The size is that of the upright picture even for a frame stored rotated, so width and height
    // are not exchanged here; only the texture coordinates account for the rotation.
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.position = Vec3(x1, y1, 0.0f);
    _quad.br.position = Vec3(x2, y1, 0.0f);
    _quad.tl.position = Vec3(x1, y2, 0.0f);
    _quad.tr.position = Vec3(x2, y2, 0.0f);
}

// Kept apart from setTextureCoords, and virtual, so that a subclass can give the drawn rectangle a
// different value from the sampled one.
void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

// Takes the rectangle by value because it is scaled in place from points to pixels. At a scale
// factor of 2, an origin of (10, 20) points becomes (20, 40) pixels, the unit in which the
// texture's size is given.
void Sprite::setTextureCoords(Rect rect) {
    const float scale = Director::getInstance()->getContentScaleFactor();
    rect.origin.x *= scale;
    rect.origin.y *= scale;
    rect.size.width *= scale;
    rect.size.height *= scale;

    Texture2D* texture = drawnTexture(_batchNode ? _textureAtlas : nullptr, _texture.get());
    // Without a texture there is nothing to divide by, so the previous coordinates stay.
    if (texture == nullptr) return;

    const auto atlasWidth = static_cast<float>(texture->getPixelsWide());
    const auto atlasHeight = static_cast<float>(texture->getPixelsHigh());

    float left;
    float right;
    float top;
    float bottom;
    // A rotated frame lies on its side in the texture, so its width runs down the texture and its
    // height across. A 60 × 40 frame at (10, 20) in a 256 × 256 texture spans 10 to 50 across and
    // 20 to 80 down. The sprite's bottom edge, bl to br, therefore follows the left side of that
    // area from top to bottom.
    if (_rectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // A horizontal flip exchanges top and bottom here, because the sprite's horizontal axis is
        // the texture's vertical one.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoord = {left, top};
        _quad.br.texCoord = {left, bottom};
        _quad.tl.texCoord = {right, top};
        _quad.tr.texCoord = {right, bottom};
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Texture rows count downwards while the sprite's y axis points up, so the bottom corners
        // take the larger vertical coordinate.
        _quad.bl.texCoord = {left, bottom};
        _quad.br.texCoord = {right, bottom};
        _quad.tl.texCoord = {left, top};
        _quad.tr.texCoord = {right, top};
    }
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    // Goes through the whole layout again, since a flip mirrors the trim offset as well as the
    // coordinates. The node's own transform is left alone, so children do not mirror with the
    // picture.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// --- Frames ---

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (newFrame == nullptr) return;
    // Stored before setTextureRect, which derives the quad's offset from it. It is kept unflipped
    // so that later flips can start from the frame's own value.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();

    Texture2D* texture = newFrame->getTexture();
    // Comes before the rectangle so that coordinates are measured against the new texture. On a
    // batched sprite setTexture changes nothing and the rectangle is measured against the atlas's
    // texture, so the frame should belong to that texture.
    if (texture != _texture) setTexture(texture);

    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

void Sprite::setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) return false;
    Texture2D* texture = frame->getTexture();
    // Textures are compared by their GL name, and a missing one counts as 0. The offset compared
    // below is the unflipped one, so flipping the sprite does not stop a frame from matching.
    const unsigned frameName = texture ? texture->getName() : 0;
    const unsigned ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The frame is built from pixel values, whereas the sprite keeps points: a 60 × 40 rectangle
    // at a scale factor of 2 is passed on as 120 × 80. The unflipped offset is used, so the
    // sprite's flips do not become part of the frame.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rectInPixels(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
                            _rect.size.height * scale);
    const Vec2 offsetInPixels(_unflippedOffsetPositionFromCenter.x * scale,
                              _unflippedOffsetPositionFromCenter.y * scale);
    const Size sizeInPixels(_contentSize.width * scale, _contentSize.height * scale);
    return SpriteFrame::createWithTexture(_texture.get(), rectInPixels, _rectRotated, offsetInPixels, sizeInPixels);
}

SpriteFrame* Sprite::getDisplayFrame() const { return getSpriteFrame(); }

SpriteFrame* Sprite::displayFrame() const { return getSpriteFrame(); }

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr || frameIndex < 0) return;
    const auto& frames = animation->getFrames();
    // Indices count from zero: with four frames, 3 is the last one accepted.
    if (static_cast<std::size_t>(frameIndex) >= frames.size()) return;
    AnimationFrame* frame = frames.at(static_cast<std::size_t>(frameIndex));
    if (frame == nullptr) return;
    setSpriteFrame(frame->getSpriteFrame());
}

// --- Colour ---

// Every colour the quad takes comes through here (opacity weighing the
// colour or not among them).
void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales the colour by opacity for premultiplied blending, dropping the fraction: red 200 at
    // opacity 128 gives 200 × 128 / 255 = 100.39, stored as 100. The displayed colour itself is
    // not altered, so raising the opacity again loses nothing.
    if (_opacityModifyRGB) {
        const float factor = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<std::uint8_t>(static_cast<float>(color.r) * factor);
        color.g = static_cast<std::uint8_t>(static_cast<float>(color.g) * factor);
        color.b = static_cast<std::uint8_t>(static_cast<float>(color.b) * factor);
    }
    _quad.bl.color = color;
    _quad.br.color = color;
    _quad.tl.color = color;
    _quad.tr.color = color;

    // With a slot, the quad goes to the atlas at once, carrying the positions it already holds.
    // Without one, the sprite is marked dirty and left to updateTransform. A standalone sprite
    // needs neither, as draw passes on the quad itself.
    if (_batchNode) {
        if (_atlasIndex != -1 && _textureAtlas) {
            _textureAtlas->updateQuad(_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void Sprite::setOpacityModifyRGB(bool value) {
    // Only a real change recolours the quad, which lets updateBlendFunc call this freely.
    if (_opacityModifyRGB == value) return;
    _opacityModifyRGB = value;
    updateColor();
}

bool Sprite::isOpacityModifyRGB() const { return _opacityModifyRGB; }

// --- Drawing ---

void Sprite::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // The culling test runs only when the sprite or an ancestor moved.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    // While nothing moves, the verdict of the last test stands; it starts out true, so a sprite
    // not yet tested is drawn.
    if (!_insideBounds) return;
    const bool plain = hasPlainProgram();
    const CornerTraits& corners = cornerTraits();
    // A sprite faded out (a story's pages before and after their turn, a
    // picture waiting for its fade-in) would cost the rasteriser its whole
    // rectangle for nothing.
    if (plain && drawsNothing(corners)) return;
    // The command is a member reused from frame to frame, so its hints are set afresh on each draw
    // along with the rest.
    _quadCommand.init(getGlobalZOrder(), _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      transform);
    _quadCommand.setOpaque(plain && paintsOpaquely(corners));
    _quadCommand.setUntinted(plain && isUntinted(corners));
    // Only a sprite whose rectangle (which holds its quad) reaches the
    // window gets here.
    _quadCommand.setWindowChecked(true);
    renderer->addCommand(&_quadCommand);
}

bool Sprite::hasPlainProgram() const {
    const GLProgram* program = getGLProgram();
    // Compared by identity with the cache's sprite program: a custom program, or none, switches
    // off the shortcuts in draw that reason from corner colours.
    return program != nullptr && program == GLProgramCache::getInstance()->getSpriteProgram();
}

void Sprite::workOutCornerTraits() const {
    CornerTraits& traits = _cornerTraits;
    const QuadVertex* cornerList[4] = {&_quad.bl, &_quad.br, &_quad.tl, &_quad.tr};
    // These words and the blend below are the key that holdFor compares, so they must be taken
    // from the same state as the verdicts.
    for (int i = 0; i < 4; ++i) traits.colours[i] = CornerTraits::word(cornerList[i]->color);
    traits.blend = _blendFunc;
    traits.known = true;
    traits.ignored = true;
    traits.white = true;
    // Starts from whether the blend replaces the target at full alpha, then requires that alpha of
    // all four corners; a single corner at 254 makes it false. Colours between corners are
    // interpolated, so four opaque corners make the whole quad opaque.
    traits.replaces = blendReplacesTarget(_blendFunc, 1.0f);
    for (const QuadVertex* corner : cornerList) {
        const Color4B& c = corner->color;
        // The plain program's colour is the corner's times a texel, so a
        // corner the blend ignores stays ignored.
        traits.ignored = traits.ignored && blendLeavesTargetUnchanged(_blendFunc, Color4F(c));
        traits.white = traits.white && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
        traits.replaces = traits.replaces && c.a == 255;
    }
}

bool Sprite::drawsNothing(const CornerTraits& corners) const {
    // Whatever the corners, a clear texture makes every fragment
    // transparent black.
    if (_texture != nullptr && _texture->isClear()) return blendLeavesTargetUnchanged(_blendFunc, Color4F(0, 0, 0, 0));
    return corners.ignored;
}

bool Sprite::paintsOpaquely(const CornerTraits& corners) const {
    // Whether the quad is upright and whole on the window's plane is the
    // renderer's to judge.
    return _texture != nullptr && _texture->isOpaque() && corners.replaces;
}

void Sprite::updateTransform() {
    if (isDirty()) {
        auto* parentSprite = dynamic_cast<Sprite*>(_parent);
        const bool parentIsBatch = _parent == nullptr || static_cast<void*>(_parent) == static_cast<void*>(_batchNode);
        // Hiding collapses the four corners to one point, which covers no pixels, while the atlas
        // slot stays taken. _shouldBeHidden passes the state down, so sprites below a hidden one
        // collapse too even if they are visible themselves.
        if (!_visible || (!parentIsBatch && parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.position = Vec3(0, 0, 0);
            _quad.tl.position = Vec3(0, 0, 0);
            _quad.tr.position = Vec3(0, 0, 0);
            _quad.bl.position = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentIsBatch || parentSprite == nullptr) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                // The parent's matrix must already be current, so parents have to update before
                // their children.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }
            const float* m = _transformToBatch.m;
            // Applies the 2D part of a column-major matrix: m[12] and m[13] are the translation,
            // m[0], m[1] and m[4], m[5] the images of the x and y axes. With a scale of 2 and a
            // translation of (10, 20), the corner (3, 4) goes to (16, 28).
            auto X = [m](float x, float y) { return m[12] + x * m[0] + y * m[4]; };
            auto Y = [m](float x, float y) { return m[13] + x * m[1] + y * m[5]; };
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            _quad.bl.position = Vec3(X(x1, y1), Y(x1, y1), z);
            _quad.br.position = Vec3(X(x2, y1), Y(x2, y1), z);
            _quad.tl.position = Vec3(X(x1, y2), Y(x1, y2), z);
            _quad.tr.position = Vec3(X(x2, y2), Y(x2, y2), z);
        }
        // A sprite that found no room in a full atlas has no slot.
        if (_textureAtlas && _atlasIndex != -1) _textureAtlas->updateQuad(_quad, _atlasIndex);
        // Must be cleared with the dirty flag; left set, it would make
        // markDirtyAfterTransformChange return early and later moves would go unseen.
        _recursiveDirty = false;
        setDirty(false);
    }
    // Comes last because sprite children read this sprite's _transformToBatch and _shouldBeHidden,
    // which are settled by now.
    Node::updateTransform();
}

// --- Batch node ---

SpriteBatchNode* Sprite::getBatchNode() const { return _batchNode; }

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    // On leaving a batch, the slot is forgotten (-1 means none) and the corners are rebuilt, since
    // they may still hold batch-space positions.
    if (_batchNode == nullptr) {
        _textureAtlas = nullptr;
        _atlasIndex = -1;
        _recursiveDirty = false;
        setDirty(false);
        setLocalQuadPositions();
    } else {
        // Neither a slot nor a dirty mark is given here: the index comes through setAtlasIndex,
        // and the quad is recomputed only if the sprite is dirty.
        _textureAtlas = _batchNode->getTextureAtlas();
        _transformToBatch = Mat4::IDENTITY;
    }
}

bool Sprite::isDirty() const { return _dirty; }

void Sprite::setDirty(bool dirty) { _dirty = dirty; }

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    // A child's quad is built on this sprite's matrix, so a move here outdates the sprites below.
    // A child that is not a sprite ends the descent on its branch.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

void Sprite::markDirtyAfterTransformChange() {
    // A set flag means the sprites below were marked along with this one, so several setter calls
    // between two updates cost a single walk of the subtree.
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) return;
    // Set before the climb, so that a sprite already flagged ends the recursion at once. Ancestors
    // need the flag because sortAllChildren returns early without it, and a sort coming down from
    // the batch node would otherwise never reach this sprite.
    _reorderChildDirty = true;
    Node* node = _parent;
    while (node != nullptr && static_cast<void*>(node) != static_cast<void*>(_batchNode)) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite == nullptr) break;
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// --- Transform setters ---

void Sprite::setScaleX(float scaleX) {
    // This setter and those like it below let Node store the value, then mark the sprite so that a
    // batched quad is recomputed at the next updateTransform.
    Node::setScaleX(scaleX);
    markDirtyAfterTransformChange();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyAfterTransformChange();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyAfterTransformChange();
}

void Sprite::setPositionZ(float positionZ) {
    // The depth needs a mark as well, since updateTransform writes it into the quad's vertices.
    Node::setPositionZ(positionZ);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyAfterTransformChange();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyAfterTransformChange();
}

void Sprite::setVisible(bool visible) {
    // Visibility counts as a transform change because a batched sprite is hidden by collapsing its
    // quad in updateTransform.
    Node::setVisible(visible);
    markDirtyAfterTransformChange();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyAfterTransformChange();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore) { Node::setIgnoreAnchorPointForPosition(ignore); }

// --- Children ---
//
// While batched, the batch node keeps the atlas slots of the sprite's
// children: it appends, reorders and removes them as they come and go.

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (_batchNode && child) {
        // Only sprites take atlas slots; another kind of node is still added as a child below. The
        // reorder flag lets the next sort put the newcomer in its place by z order and arrival.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_batchNode && child) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, localZOrder, name);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    // The flag keeps repeated reorders before the next sort from notifying the batch node again.
    if (_batchNode && child && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    if (_batchNode) {
        // The slot is given up before Node removes the child, since that removal may drop the last
        // reference to it. A null child fails the cast and is passed on.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode) {
        // Slots are given up while the list still holds the children; the base call then empties
        // it.
        for (std::size_t i = 0; i < _children.size(); ++i) {
            if (auto* sprite = dynamic_cast<Sprite*>(_children.at(i))) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    std::stable_sort(_children.begin(), _children.end(), [](Node* a, Node* b) {
        const int za = a->getLocalZOrder();
        const int zb = b->getLocalZOrder();
        // Equal z orders fall back on arrival, so siblings keep the order in which they were
        // added: (z 0, arrival 5), (z 0, arrival 2), (z -1, arrival 9) sorts to arrivals 9, 2, 5.
        return za < zb || (za == zb && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
    if (_batchNode) {
        // Sprites at different depths share one atlas, so a batched sort carries on into the
        // children; those not flagged return at once.
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

// --- Description ---

std::string Sprite::getDescription() const {
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture.get();
    // The fixed text takes 31 characters and two 32-bit integers at most 11 each, so with the
    // terminator 54 bytes are enough.
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture ? static_cast<int>(texture->getName()) : 0);
    return text;
}

}  // namespace engine
