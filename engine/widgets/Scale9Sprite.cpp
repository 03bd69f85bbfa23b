/*
 * Cuts one image rectangle into nine sprites and stretches them to a content size while the
 * corners stay unscaled. The create methods allocate the node and run an init method; those given
 * an image make a batch node for its texture and reach updateSlices, which computes the cut and
 * adds the sprites as children. A new frame or new insets go through updateSlices again. A new
 * content size only sets _positionsAreDirty, and the next visit runs positionSlices before the
 * children. A null _batchNode means there is no image, and the colour and opacity setters then
 * return at once.
 */
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "engine/core/AffineTransform.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine::extension {

namespace {

// The batch node only carries the texture; nine is all it could ever hold.
constexpr ssize_t kBatchCapacity = 9;

// Shared ending of the create methods. Both a failed allocation and a failed init end in null,
// since delete on null does nothing. On success the object is autoreleased, so the caller must
// retain it or add it to a parent to keep it.
template <class Init>
Scale9Sprite* makeScale9(Scale9Sprite* sprite, Init init) {
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

float clampTo(float value, float low, float high) { return std::max(low, std::min(value, high)); }

// A stretch factor for a slice of the given extent; an empty slice cannot
// be stretched, and an infinite or undefined scale would poison the
// transforms of everything drawn with it.
float stretch(float target, float extent) { return extent > 0.0f ? target / extent : 0.0f; }

}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    return makeScale9(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return makeScale9(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite::~Scale9Sprite() {
    releaseSlices();
    _batchNode.reset();
}

void Scale9Sprite::releaseSlices() {
    for (RefPtr<Sprite>& slice : _slices) slice.reset();
}

bool Scale9Sprite::init() { return initWithBatchNode(nullptr, Rect::ZERO, Rect::ZERO); }

// The result is true even with a null batch node, which is how init() makes an empty sprite. The
// cascade flags let colour and opacity set on this node reach the slices, which are its children.
bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (batchNode) updateSlices(batchNode, rect, rotated, capInsets);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    SpriteBatchNode* batchNode = SpriteBatchNode::create(file, kBatchCapacity);
    if (batchNode == nullptr) {
        log("Scale9Sprite: cannot load the image \"%s\"", file.c_str());
        return false;
    }
    return initWithBatchNode(batchNode, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) {
        log("Scale9Sprite: no sprite frame to show");
        return false;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    if (batchNode == nullptr) return false;
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Scale9Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::updateSlices(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Read before the rebuild and set again at the end, because the new sprites know nothing of
    // them.
    const std::uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // setCapInsets passes the current batch node back in. As a child it is removed here, but the
    // _batchNode reference keeps it alive until it is added again below.
    removeAllChildrenWithCleanup(true);
    releaseSlices();

    if (batchNode != _batchNode) {
        _batchNode = batchNode;
    }
    if (_batchNode == nullptr || _batchNode->getTexture() == nullptr) return false;
    Texture2D* texture = _batchNode->getTexture();

    _batchNode->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    _spriteFrameRotated = rotated;

    // A copy, since rect can refer to _spriteRect itself (setCapInsets passes it), which is
    // written below.
    Rect whole = rect;
    if (whole.equals(Rect::ZERO)) {
        const Size textureSize = texture->getContentSize();
        whole = Rect(0.0f, 0.0f, textureSize.width, textureSize.height);
    }
    _spriteRect = whole;
    _originalSize = whole.size;
    _preferredSize = whole.size;

    const float w = whole.size.width;
    const float h = whole.size.height;
    // The rectangle describes the centre piece, not four margins. For a 90 by 60 image, zero
    // insets become (30, 20, 30, 20), which leaves 30 on the right and 20 at the bottom.
    Rect insets = capInsets;
    if (insets.equals(Rect::ZERO)) insets = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    // Insets reaching past the image would cut slices of negative size.
    const float left = clampTo(insets.origin.x, 0.0f, w);
    const float top = clampTo(insets.origin.y, 0.0f, h);
    // The centre may take only what the left inset leaves. With w = 90, insets starting at 60 and
    // 50 wide are cut to a width of 30, so right is 0 and the right-hand pieces are empty.
    const float centreWidth = clampTo(insets.size.width, 0.0f, w - left);
    const float centreHeight = clampTo(insets.size.height, 0.0f, h - top);
    _capInsetsInternal = Rect(left, top, centreWidth, centreHeight);
    const float right = w - (left + centreWidth);
    const float bottom = h - (top + centreHeight);

    // In the image's own space, y growing downwards from its top edge.
    Rect pieces[SLICE_COUNT];
    pieces[TOP_LEFT] = Rect(0, 0, left, top);
    pieces[TOP] = Rect(left, 0, centreWidth, top);
    pieces[TOP_RIGHT] = Rect(left + centreWidth, 0, right, top);
    pieces[LEFT] = Rect(0, top, left, centreHeight);
    pieces[CENTRE] = Rect(left, top, centreWidth, centreHeight);
    pieces[RIGHT] = Rect(left + centreWidth, top, right, centreHeight);
    pieces[BOTTOM_LEFT] = Rect(0, top + centreHeight, left, bottom);
    pieces[BOTTOM] = Rect(left, top + centreHeight, centreWidth, bottom);
    pieces[BOTTOM_RIGHT] = Rect(left + centreWidth, top + centreHeight, right, bottom);

    if (rotated) {
        // A rotated image lies turned by a quarter in the texture: map each
        // piece's corner there and keep its unrotated size.
        AffineTransform t =
            AffineTransformTranslate(AffineTransform::IDENTITY, whole.origin.x + whole.size.height, whole.origin.y);
        // A point is rotated first and translated second, so (px, py) lands at (x + h - py, y +
        // px), with x and y the origin of whole. For whole = (10, 20, 30, 60), the top-left piece
        // (0, 0, 10, 20) covers x from 50 to 70 and y from 20 to 30, and its origin becomes (50,
        // 20).
        t = AffineTransformRotate(t, 1.5707964f);
        for (Rect& piece : pieces) {
            const Rect moved = RectApplyAffineTransform(piece, t);
            piece.origin = moved.origin;
        }
    } else {
        for (Rect& piece : pieces) piece.origin += whole.origin;
    }

    struct Placement {
        Slice slice;
        int z;
    };
    // Corners over edges over the centre.
    const Placement order[SLICE_COUNT] = {{CENTRE, 0},   {TOP, 1},       {BOTTOM, 1},      {LEFT, 1},        {RIGHT, 1},
                                          {TOP_LEFT, 2}, {TOP_RIGHT, 2}, {BOTTOM_LEFT, 2}, {BOTTOM_RIGHT, 2}};
    for (const Placement& p : order) {
        Sprite* slice = Sprite::createWithTexture(texture, pieces[p.slice], rotated);
        // The entry stays null. positionSlices then lays out nothing if it is a corner or the
        // centre, and skips it if it is an edge.
        if (slice == nullptr) continue;
        _slices[p.slice] = slice;
        addChild(slice, p.z);
    }

    // Back to the image's own size, which also marks the layout dirty so that the new sprites get
    // placed. A caller that wants another size must set it afterwards.
    setContentSize(whole.size);
    addChild(_batchNode.get());

    // Skipped on the first build, which has no earlier look to carry over. It has to follow the
    // addChild calls, since the cascade reaches only sprites that are already children.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) {
        log("Scale9Sprite: ignoring a null sprite frame");
        return;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    updateSlices(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), Rect::ZERO);
    // Cleared without applyInsets, because the cut above already uses the thirds. Old values left
    // here would come back with the next single inset setter.
    _insetLeft = _insetTop = _insetRight = _insetBottom = 0.0f;
}

Size Scale9Sprite::getOriginalSize() const { return _originalSize; }
Size Scale9Sprite::getPreferredSize() const { return _preferredSize; }

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

Rect Scale9Sprite::getCapInsets() const { return _capInsets; }

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    if (_batchNode == nullptr) {
        // Nothing to cut yet.
        _capInsets = capInsets;
        return;
    }
    // updateSlices resets the content size to the image's, so the current one is copied first. A
    // 90 by 60 image shown at 300 by 60 keeps 300 by 60 after the new cut.
    const Size contentSize = _contentSize;
    updateSlices(_batchNode.get(), _spriteRect, _spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

// Turns the four margins into the centre rectangle setCapInsets expects. setCapInsets does not
// write the four fields, so a later inset setter replaces a cut made through it.
void Scale9Sprite::applyInsets() {
    Rect insets = Rect::ZERO;
    if (_insetLeft != 0.0f || _insetTop != 0.0f || _insetRight != 0.0f || _insetBottom != 0.0f) {
        const float w = _spriteRect.size.width;
        const float h = _spriteRect.size.height;
        const float left = clampTo(_insetLeft, 0.0f, w);
        // The left margin is served first and the right gets what remains: on a width of 90, left
        // 50 and right 60 become 50 and 40, and the centre has no width.
        const float right = clampTo(_insetRight, 0.0f, w - left);
        const float top = clampTo(_insetTop, 0.0f, h);
        const float bottom = clampTo(_insetBottom, 0.0f, h - top);
        insets = Rect(left, top, w - left - right, h - top - bottom);
    }
    setCapInsets(insets);
}

float Scale9Sprite::getInsetLeft() const { return _insetLeft; }
float Scale9Sprite::getInsetTop() const { return _insetTop; }
float Scale9Sprite::getInsetRight() const { return _insetRight; }
float Scale9Sprite::getInsetBottom() const { return _insetBottom; }

void Scale9Sprite::setInsetLeft(float inset) {
    _insetLeft = inset;
    applyInsets();
}
void Scale9Sprite::setInsetTop(float inset) {
    _insetTop = inset;
    applyInsets();
}
void Scale9Sprite::setInsetRight(float inset) {
    _insetRight = inset;
    applyInsets();
}
void Scale9Sprite::setInsetBottom(float inset) {
    _insetBottom = inset;
    applyInsets();
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Waiting until here makes several size changes between two frames cost one layout. It must
    // come before Node::visit, which visits the slices.
    if (_positionsAreDirty) {
        positionSlices();
        _positionsAreDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

// Works in node space, where y grows upwards from the lower left corner, opposite to the space the
// image was cut in: the bottom row sits at y = 0.
void Scale9Sprite::positionSlices() {
    Sprite* topLeft = _slices[TOP_LEFT].get();
    Sprite* topRight = _slices[TOP_RIGHT].get();
    Sprite* bottomLeft = _slices[BOTTOM_LEFT].get();
    Sprite* bottomRight = _slices[BOTTOM_RIGHT].get();
    Sprite* centre = _slices[CENTRE].get();
    if (!topLeft || !topRight || !bottomLeft || !bottomRight || !centre) return;

    const Size centreSize = centre->getContentSize();
    const float sizableWidth = _contentSize.width - topLeft->getContentSize().width - topRight->getContentSize().width;
    const float sizableHeight =
        _contentSize.height - topLeft->getContentSize().height - bottomRight->getContentSize().height;
    // The centre gets what the corners leave. With a content width of 200 and three columns of 30,
    // sizableWidth is 140, the scale is about 4.67 and the right column starts at 170.
    const float horizontalScale = stretch(sizableWidth, centreSize.width);
    const float verticalScale = stretch(sizableHeight, centreSize.height);
    centre->setScaleX(horizontalScale);
    centre->setScaleY(verticalScale);

    // Computed from the scale, not taken from sizableWidth, because an empty centre gets scale 0:
    // the right column then follows the left one directly.
    const float rescaledWidth = centreSize.width * horizontalScale;
    const float rescaledHeight = centreSize.height * verticalScale;
    const float leftWidth = bottomLeft->getContentSize().width;
    const float bottomHeight = bottomLeft->getContentSize().height;

    for (const RefPtr<Sprite>& slice : _slices) {
        // Anchored at the lower left, a slice's position is that corner, and scaling grows it to
        // the right and upwards.
        if (slice) slice->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    bottomLeft->setPosition(0.0f, 0.0f);
    bottomRight->setPosition(leftWidth + rescaledWidth, 0.0f);
    topLeft->setPosition(0.0f, bottomHeight + rescaledHeight);
    topRight->setPosition(leftWidth + rescaledWidth, bottomHeight + rescaledHeight);
    if (Sprite* left = _slices[LEFT].get()) {
        left->setPosition(0.0f, bottomHeight);
        left->setScaleY(verticalScale);
    }
    if (Sprite* right = _slices[RIGHT].get()) {
        right->setPosition(leftWidth + rescaledWidth, bottomHeight);
        right->setScaleY(verticalScale);
    }
    if (Sprite* bottom = _slices[BOTTOM].get()) {
        bottom->setPosition(leftWidth, 0.0f);
        bottom->setScaleX(horizontalScale);
    }
    if (Sprite* top = _slices[TOP].get()) {
        top->setPosition(leftWidth, bottomHeight + rescaledHeight);
        top->setScaleX(horizontalScale);
    }
    centre->setPosition(leftWidth, bottomHeight);
}

void Scale9Sprite::setOpacity(std::uint8_t opacity) {
    if (_batchNode == nullptr) return;
    Node::setOpacity(opacity);
}

void Scale9Sprite::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    if (_batchNode == nullptr) return;
    Node::updateDisplayedOpacity(parentOpacity);
}

void Scale9Sprite::setColor(const Color3B& color) {
    if (_batchNode == nullptr) return;
    Node::setColor(color);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    if (_batchNode == nullptr) return;
    Node::updateDisplayedColor(parentColor);
}

void Scale9Sprite::setOpacityModifyRGB(bool value) {
    if (_batchNode == nullptr) return;
    _opacityModifyRGB = value;
}

bool Scale9Sprite::isOpacityModifyRGB() const { return _opacityModifyRGB; }

}  // namespace engine::extension
