/*
 * Collects sprites of one texture into an atlas and draws them with a single queued command. A
 * sprite passes the type and texture checks, becomes a node child and is appended with its sprite
 * descendants to both the atlas and _descendants, which marks the order dirty. The next visit
 * sorts the children, renumbers the slots by swapping them, and only then draws. Sorting relies on
 * a sprite's atlas index being its position in _descendants, so code that changes the one must
 * change the other. The node needs a successful init before sprites are added, because the adding
 * code uses the atlas without a null check.
 */
#include "engine/sprites/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"

namespace engine {

namespace {

// Grows by about a third: 29 -> 40 -> 54 -> 73, up to the most quads an
// atlas can index.
ssize_t grownCapacity(ssize_t capacity) { return std::min((capacity * 4 + 4) / 3, TextureAtlas::MAX_CAPACITY); }

}  // namespace

// A successful init hands the node to the autorelease pool, so a caller that wants to keep it must
// retain it. A failed one is deleted here; delete on null does nothing, which covers a failed
// allocation too.
SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode && batchNode->initWithTexture(texture, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode && batchNode->initWithFile(fileImage, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() { _descendants.clear(); }

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return false;
    texture->autorelease();
    // Nothing can be drawn with an empty texture: the GL buffers wait until
    // the batch draws (a label, for one, may show its text another way or
    // never be shown).
    return initWithTexture(texture, 0, TextureAtlas::Buffers::AtFirstDraw);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity, TextureAtlas::Buffers buffers) {
    // The blend function follows the texture, so there must be one.
    if (texture == nullptr) return false;
    // Set before the atlas exists, so a failed init can still change the blend function.
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFactors::PREMULTIPLIED_ALPHA : BlendFactors::STRAIGHT_ALPHA;
    if (capacity <= 0) capacity = DEFAULT_CAPACITY;

    // The new atlas stays in a local until its init succeeds, so a failure leaves the previous
    // _textureAtlas in place.
    auto atlas = RefPtr<TextureAtlas>::adopt(new (std::nothrow) TextureAtlas());
    if (atlas == nullptr || !atlas->initWithTexture(texture, capacity, buffers)) {
        return false;
    }
    _textureAtlas = std::move(atlas);
    updateBlendFunc();

    // Room for as many entries as the atlas has quads, so neither list reallocates before the
    // atlas itself has to grow.
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));

    // The quads are already in the batch node's space: the program applies
    // the model-view matrix itself.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    // A null texture from the cache needs no check here: initWithTexture turns it into false.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    return initWithTexture(texture, capacity);
}

std::string SpriteBatchNode::getDescription() const {
    // The text needs at most 38 bytes: 25 before the number, 11 for the longest 32-bit int, the
    // closing bracket and the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

// --- Drawing ---

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) return;
    // Sorting comes before drawing because sprites write their quads to the slot their atlas index
    // names, and the sort may change that index.
    sortAllChildren();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    // Indexed: an update may change the list.
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateTransform();
    // The command is a member because the renderer is given its address; a local would be gone
    // when draw returns.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas.get(), transform);
    renderer->addCommand(&_batchCommand);
}

// --- Children ---

bool SpriteBatchNode::accepts(Node* child) const {
    // The child must not be null, since the refusal message calls it; both addChild overloads test
    // that first. Textures are compared by pointer, so the same image loaded as two texture
    // objects does not match.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: only sprites can be added, %s refused", child->getDescription().c_str());
        return false;
    }
    if (sprite->getTexture() != getTexture()) {
        log("SpriteBatchNode: %s uses another texture than the batch node, refused", sprite->getDescription().c_str());
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    // The check runs before Node::addChild, so a refused child never gets this node as its parent.
    // It also makes the static_cast below valid.
    if (child == nullptr || !accepts(child)) return;
    Node::addChild(child, localZOrder, tag);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr || !accepts(child)) return;
    Node::addChild(child, localZOrder, name);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::growCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    // At the atlas maximum the result equals the current capacity and nothing happens. No failure
    // is reported, so callers compare the capacity again afterwards.
    const ssize_t grown = grownCapacity(capacity);
    if (grown > capacity) _textureAtlas->resizeCapacity(grown);
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    // New quads go to the end whatever their z, even for a negative-z child that belongs before
    // its parent. The flag makes the next sort correct that.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) growCapacity();
    // A failed growth leaves no room: the sprite stays batched but unseen.
    if (_textureAtlas->getTotalQuads() >= _textureAtlas->getCapacity()) {
        log("SpriteBatchNode: no room for %s: the atlas is full at %ld quads", sprite->getDescription().c_str(),
            static_cast<long>(_textureAtlas->getCapacity()));
        // Leaving here skips the sprite's children as well, so none of the subtree gets a slot
        // from this call.
        return;
    }

    _descendants.push_back(sprite);
    // The last position in _descendants is the new slot: with five sprites already listed, the
    // sixth gets index 5.
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(sprite->getQuad(), index);

    // Indexed: appending does not change the sprite's children, but keep
    // the loop safe against subclasses that do.
    const auto& children = sprite->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (auto* child = dynamic_cast<Sprite*>(children.at(i))) appendChild(child);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr) return;
    // The atlas is cleaned up first because Node::removeChild may drop the last reference to the
    // sprite.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // Read before the sprite is detached from the batch. A sprite without a slot has index -1 and
    // skips the quad removal.
    const ssize_t index = sprite->getAtlasIndex();
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) _textureAtlas->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Closes the gap in the numbering: when index 2 of 0 to 4 goes, 3 and 4 become 2 and 3.
        // This must precede the recursion below, where each child reads its already lowered index.
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }

    const auto& children = sprite->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (auto* child = dynamic_cast<Sprite*>(children.at(i))) removeSpriteFromAtlas(child);
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // _descendants holds unretained pointers, so the sprites are detached while they still exist,
    // before the base class lets go of the children. The list is cleared afterwards because its
    // pointers may then dangle.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    // With an unchanged z the child keeps its place among siblings of equal z.
    if (child == nullptr || localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
}

// True requests a sort at the next visit, which is needed when the order changes deeper in the
// tree; false cancels a pending one.
void SpriteBatchNode::reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

// --- Sorting ---

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // Stability matters: placing a sprite resets its order of arrival to 0, so siblings of equal z
    // tie after the first sort and only their current order separates them. A later sibling with a
    // higher arrival order still goes behind them.
    std::stable_sort(_children.begin(), _children.end(), [](Node* a, Node* b) {
        const int za = a->getLocalZOrder();
        const int zb = b->getLocalZOrder();
        return za < zb || (za == zb && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
    if (!_children.empty()) {
        // Each child's own children must be sorted before the renumbering, which expects negative
        // z first.
        for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->sortAllChildren();
        // One counter runs through the whole recursion; slots below it are final.
        ssize_t index = 0;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            if (auto* sprite = dynamic_cast<Sprite*>(_children.at(i))) updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex) {
    // Gives the sprite the next slot. The sprite that held it moves to the old slot and is placed
    // when its own turn comes. For a parent with children at z -1 and 2 and the counter at 3, the
    // first child gets 3, the parent 4 and the second child 5.
    auto place = [this, sprite, currentIndex] {
        const ssize_t oldIndex = sprite->getAtlasIndex();
        // A sprite that found the atlas full has no slot to move.
        if (oldIndex == -1) return;
        sprite->setAtlasIndex(*currentIndex);
        sprite->setOrderOfArrival(0);
        if (oldIndex != *currentIndex) swap(oldIndex, *currentIndex);
        ++*currentIndex;
    };

    const auto& children = sprite->getChildren();
    if (children.empty()) {
        place();
        return;
    }
    bool placed = false;
    // The children are sorted, so a first child at z 0 or above means none is negative and the
    // sprite goes first.
    if (children.at(0)->getLocalZOrder() >= 0) {
        place();
        placed = true;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        Node* node = children.at(i);
        if (!placed && node->getLocalZOrder() >= 0) {
            place();
            placed = true;
        }
        if (auto* child = dynamic_cast<Sprite*>(node)) updateAtlasIndex(child, currentIndex);
    }
    // Only negative-z children: the sprite follows them.
    if (!placed) place();
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(_descendants.size());
    // Out-of-range indices are ignored without a message.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) return;
    Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Must run before the list entries are exchanged, while newIndex still names the displaced
    // sprite. The other sprite's index is not set here; updateAtlasIndex does that before calling.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)], _descendants[static_cast<std::size_t>(newIndex)]);
}

// --- Letters ---

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    // Grows until the index fits and one slot is free: for index 50 a capacity of 29 goes to 40,
    // then 54.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        const ssize_t before = _textureAtlas->getCapacity();
        growCapacity();
        if (_textureAtlas->getCapacity() <= before) return;  // out of memory
    }
    // Batch node and index are set before updateTransform, which needs them to write the quad into
    // the right slot. The sprite is not entered in _descendants here.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int z, int tag) {
    sprite->setAtlasIndex(z);
    // Keeps _descendants ordered by atlas index: with 0, 1 and 4 present, a sprite at 3 goes
    // before 4. Later entries are not renumbered.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* descendant) { return descendant->getAtlasIndex() >= z; });
    _descendants.insert(it, sprite);
    // Calling the base class directly bypasses the texture check and appendChild, which would
    // insert a quad.
    Node::addChild(sprite, z, tag);
    // A sort would number the slots without gaps, turning 0, 1, 3 into 0, 1, 2, and so lose the
    // chosen indices. This also drops a sort that was already pending.
    _reorderChildDirty = false;
    return this;
}

// --- Texture and blending ---

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

// Takes effect at the next draw. A later setTexture with a texture of straight alpha replaces it.
void SpriteBatchNode::setBlendFunc(const BlendFactors& blendFunc) { _blendFunc = blendFunc; }

const BlendFactors& SpriteBatchNode::getBlendFunc() const { return _blendFunc; }

// Works in one direction only: a premultiplied or missing texture leaves the blend function as it
// was.
void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) _blendFunc = BlendFactors::STRAIGHT_ALPHA;
}

}  // namespace engine
