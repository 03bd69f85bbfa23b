#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/render/BatchCommand.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureProtocol.h"
#include "engine/scene/Node.h"

namespace engine {

class Renderer;
class Sprite;
class Texture2D;

// Draws every sprite below it, all of one texture, with one batch command
// over one texture atlas. Each batched sprite (child or deeper) owns one
// slot of the atlas, its atlas index; the slots lie in drawing order: depth
// first, each sprite after its negative-z children and before the others.
// Sprites write their own quads into their slots when dirty; the batch node
// re-sorts and renumbers the slots at the next visit after the order changed.
//
// The order of the virtual operations is part of the interface.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    // Null when the image does not load.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // --- Node operations ---

    // "<SpriteBatchNode | tag = %d>".
    std::string getDescription() const override;
    using Node::addChild;
    // Only sprites of the batch node's texture are taken; anything else is
    // refused with a log line and left alone.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    // The children are not visited one by one: the batch command draws them.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    // An empty texture and the default capacity.
    bool init() override;

    // --- Batch node operations ---

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blendFunc) override;
    const BlendFactors& getBlendFunc() const override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    // Every batched sprite; after a sort, position i holds atlas index i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // A capacity of 0 stands for the default. False without a texture.
    // `buffers` says when the atlas makes its GL buffers.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY,
                         TextureAtlas::Buffers buffers = TextureAtlas::Buffers::AtInit);
    // False when the image does not load.
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    // Batches the sprite and its descendants at the end of the atlas; the
    // next sort moves them into place.
    void appendChild(Sprite* sprite);
    // Takes the sprite's and its descendants' quads out of the atlas and
    // makes them standalone again.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Puts the sprite's quad at index without making it a child (letters).
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Makes the sprite a child and descendant at atlas index z without
    // writing a quad (letters whose quads are inserted separately).
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag);
    void reorderBatch(bool reorder);
    // Whether the next visit re-sorts and renumbers the slots.
    bool isReorderBatchPending() const { return _reorderChildDirty; }
    // Renumbering step of the sort: places the sprite and its subtree from
    // *currentIndex on and advances it.
    void updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    // Exchanges two slots of the atlas and the descendants.
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();

protected:
    SpriteBatchNode() = default;

    // Whether the child may join this batch; logs the refusal.
    bool accepts(Node* child) const;
    void growCapacity();

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;  // not retained

private:
    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

}  // namespace engine
