#pragma once

#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine::scenefile {

// Stands in a scene file's tree for an embedded scene file while it is read;
// the reader puts the embedded document's root in its place.
class CCBFile : public Node {
public:
    static CCBFile* create();
    ~CCBFile() override;

    Node* getFileNode() const { return _fileNode.get(); }
    // Retains the new node and releases the old one.
    void setFileNode(Node* node);

protected:
    CCBFile() = default;

private:
    RefPtr<Node> _fileNode;
};

}  // namespace engine::scenefile
