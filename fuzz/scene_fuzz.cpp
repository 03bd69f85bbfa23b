// Scene-file reader fuzz target. Any input must give a node tree or null
// (after one log line); a tree that comes back is whole: every node has its
// parent, and the root holds its animation manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"

namespace {

using namespace engine;
using namespace engine::scenefile;

NodeLoaderLibrary* makeLibrary() {
    // The default loaders make textures (sprites, labels, particles), which
    // need a GL context.
    GLView* view = GLView::createHeadless(320, 480);
    if (view == nullptr) std::abort();
    Director::getInstance()->setOpenGLView(view);
    NodeLoaderLibrary* library = NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    library->retain();
    // Class names of the game's own documents, read as plain nodes.
    for (const char* name : {"stageLayer", "mainLayer"}) {
        library->registerNodeLoader(name, NodeLoader::create());
    }
    return library;
}

void checkTree(Node* node, int depth) {
    if (depth > 64 * (CCBReader::kMaxEmbeddingDepth + 1)) std::abort();
    for (Node* child : node->getChildren()) {
        if (child->getParent() != node) std::abort();
        checkTree(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NodeLoaderLibrary* library = makeLibrary();
    Director::getInstance();

    Data bytes;
    bytes.copy(data, static_cast<std::int32_t>(size));
    auto* reader = new CCBReader(library);
    Node* root = reader->readFromData(bytes, nullptr, Size(320, 480));
    if (root) {
        if (dynamic_cast<CCBAnimationManager*>(root->getUserObject()) != reader->getAnimationManager()) std::abort();
        checkTree(root, 0);
        // Auto-played timelines hold their nodes until stopped.
        root->retain();
        root->cleanup();
        root->release();
    }
    reader->release();
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
