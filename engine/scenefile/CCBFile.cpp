/*
 * Hands out the placeholder autoreleased, or null when init fails, with a RefPtr holding the
 * embedded root meanwhile.
 */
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

CCBFile::~CCBFile() = default;

void CCBFile::setFileNode(Node* node) { _fileNode = node; }

}  // namespace engine::scenefile
