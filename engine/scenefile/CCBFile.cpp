#include "engine/scenefile/CCBFile.h"

namespace engine::scenefile {

CCBFile* CCBFile::create() {
    auto* file = new CCBFile();
    if (!file->init()) {
        delete file;
        return nullptr;
    }
    file->autorelease();
    return file;
}

CCBFile::~CCBFile() {
    if (_fileNode) _fileNode->release();
}

void CCBFile::setFileNode(Node* node) {
    if (node) node->retain();
    if (_fileNode) _fileNode->release();
    _fileNode = node;
}

}  // namespace engine::scenefile
