#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// Placeholders for embedded scene files; the reader puts the embedded root
// in their place once their properties are read.
class CCBFileLoader : public NodeLoader {
public:
    static CCBFileLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                              CCBReader* reader) override;
};

}  // namespace engine::scenefile
