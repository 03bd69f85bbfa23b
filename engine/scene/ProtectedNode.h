#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A node with a second list of children, kept out of the ordinary children
// interface: a composite control keeps its own parts (background, label,
// frame) there. Protected children have this node as parent and share the
// order-of-arrival counter; the two lists are sorted separately.
//
// Draw order: negative ordinary children, negative protected children, the
// node, the other protected children, the other ordinary children.
class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // Virtual operations added after Node's, in table order. A child that
    // already has a parent is refused (logged).
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

protected:
    ProtectedNode() = default;

    void disableCascadeColor() override;

    // Sorts both lists and visits, in draw order, the negative children,
    // the negative protected children, this node, the other protected
    // children and the other children, with the model-view set up already.
    void visitInDrawOrder(Renderer* renderer, std::uint32_t flags);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

}  // namespace engine
