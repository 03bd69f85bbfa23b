/*
 * Gives the scene-file reader its node and answers its binding questions: the resolvers return
 * null and the assigners false, so nothing in the file is wired to the object. The timeline player
 * comes separately, through setAnimationManager, once the file is read.
 */
#include "Classes/Views/Scene/LoadingNode.h"

#include "engine/core/Log.h"
#include "engine/scenefile/CCBAnimationManager.h"

namespace Loading {

// A node whose init fails is deleted directly, as it is not yet autoreleased; on success the
// caller must retain it or add it to a parent.
LoadingNode* LoadingNode::create() {
    auto* node = new LoadingNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

LoadingNode::~LoadingNode() = default;

engine::scenefile::MenuHandler LoadingNode::resolveMenuItemSelector(engine::Ref*, const std::string&) {
    return nullptr;
}

engine::scenefile::ControlHandler LoadingNode::resolveControlSelector(engine::Ref*, const std::string&) {
    return nullptr;
}

engine::scenefile::CallFuncHandler LoadingNode::resolveCallFuncSelector(engine::Ref*, const std::string&) {
    return nullptr;
}

// Both paths return false; the test only decides whether a line is logged, and mAnimationManager
// stays unchanged.
bool LoadingNode::onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) {
    if (target != this || name != "mAnimationManager") return false;
    engine::log("LoadingNode::onAssignCCBMemberVariable: the file binds mAnimationManager to a node; ignored");
    return false;
}

bool LoadingNode::assignCustomProperty(engine::Ref*, const std::string&, const engine::Value&) { return false; }

void LoadingNode::setAnimationManager(engine::scenefile::CCBAnimationManager* manager) { mAnimationManager = manager; }

LoadingNodeLoader* LoadingNodeLoader::loader() {
    auto* made = new LoadingNodeLoader();
    made->autorelease();
    return made;
}

// A null from create is passed on to the reader as it is.
engine::Node* LoadingNodeLoader::newNode(engine::Node*, engine::scenefile::CCBReader*) { return LoadingNode::create(); }

}  // namespace Loading
