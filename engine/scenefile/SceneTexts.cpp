/*
 * Builds a scene file's node tree just to walk it for system-font labels, hands each label's
 * string and font definition to the texture cache, and drops the tree again. The keys collected on
 * the way outlive the tree, and letTextsGo later gives them back to the cache. A caller therefore
 * keeps the vector between the two calls.
 */
#include "engine/scenefile/SceneTexts.h"

#include "engine/core/RefPtr.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/text/Label.h"

namespace engine::scenefile {

namespace {

// Walks depth first, so keys are in tree order. An empty key from the cache is not recorded, which
// leaves nothing to let go for that label.
void prepareLabelTexts(Node* node, TextureCache& cache, std::vector<std::string>& keys) {
    if (auto* label = dynamic_cast<Label*>(node)) {
        if (label->drawsWithSystemFont() && !label->getString().empty()) {
            std::string key = cache.prepareText(label->getString(), label->systemFontDefinition());
            if (!key.empty()) keys.push_back(std::move(key));
        }
        return;  // a label's children are its own drawing
    }
    for (Node* child : node->getChildren()) prepareLabelTexts(child, cache, keys);
}

}  // namespace

std::vector<std::string> prepareTextsOf(const std::string& sceneFile, NodeLoaderLibrary* library) {
    std::vector<std::string> keys;
    Director* director = Director::peekInstance();
    TextureCache* cache = director != nullptr ? director->getTextureCache() : nullptr;
    if (cache == nullptr) return keys;
    if (library == nullptr) library = NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    auto reader = RefPtr<CCBReader>::adopt(new CCBReader(library));
    // Has to come before the read, which is when pictures would be asked for.
    reader->setPicturesLeftOut(true);
    const RefPtr<Node> root(reader->readNodeGraphFromFile(sceneFile));
    if (root == nullptr) return keys;
    prepareLabelTexts(root.get(), *cache, keys);
    // The timeline player holds the nodes it animates until the tree is
    // cleaned up, as a tree taken off the stage is.
    root->cleanup();
    return keys;
}

void letTextsGo(std::vector<std::string>& keys) {
    Director* director = Director::peekInstance();
    TextureCache* cache = director != nullptr ? director->getTextureCache() : nullptr;
    if (cache != nullptr) {
        for (const std::string& key : keys) cache->letPreparedTextGo(key);
    }
    // Emptied even when there is no cache, so a second call with the same vector lets nothing go
    // twice.
    keys.clear();
}

}  // namespace engine::scenefile
