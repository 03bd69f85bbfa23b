/*
 * Makes a CCBFile for each embedded scene file and stores the root read for its "ccbFile"
 * property, leaving other names to NodeLoader.
 */
#include "engine/scenefile/CCBFileLoader.h"

#include "engine/scenefile/CCBFile.h"

namespace engine::scenefile {

CCBFileLoader* CCBFileLoader::create() {
    auto* loader = new CCBFileLoader();
    loader->autorelease();
    return loader;
}

Node* CCBFileLoader::newNode(Node* parent, CCBReader* reader) { return CCBFile::create(); }

void CCBFileLoader::applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                                         CCBReader* reader) {
    if (propertyName == "ccbFile") {
        // The cast is unchecked: it relies on the node coming from newNode, which makes a CCBFile.
        static_cast<CCBFile*>(node)->setFileNode(fileNode);
    } else {
        NodeLoader::applyPropertySubFile(node, parent, propertyName, fileNode, reader);
    }
}

}  // namespace engine::scenefile
