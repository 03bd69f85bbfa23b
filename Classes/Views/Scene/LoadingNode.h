#pragma once

// The small animated picture the loading scene shows: the root of
// "CCB/Options/Loading.ccbi", whose scene-file class is "itemNode". It binds
// nothing of the file to the game; its own timelines play as the file says.

#include <string>

#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {
class CCBAnimationManager;
}

namespace Loading {

class LoadingNode : public engine::Node,
                    public engine::scenefile::CCBSelectorResolver,
                    public engine::scenefile::CCBMemberVariableAssigner {
public:
    // Null when the node cannot be set up.
    static LoadingNode* create();

    // The file's handlers: the loading picture has none.
    engine::scenefile::MenuHandler resolveMenuItemSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::ControlHandler resolveControlSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::CallFuncHandler resolveCallFuncSelector(engine::Ref* target, const std::string& name) override;
    // Takes only "mAnimationManager" bound to itself. A file can never bind a
    // timeline player that way (players are not nodes), so such a binding is
    // refused with a log line rather than trusted.
    bool onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) override;
    bool assignCustomProperty(engine::Ref* target, const std::string& name, const engine::Value& value) override;

    // The file's timeline player; retained. Null until given.
    void setAnimationManager(engine::scenefile::CCBAnimationManager* manager);
    engine::scenefile::CCBAnimationManager* getAnimationManager() const { return mAnimationManager.get(); }

protected:
    LoadingNode() = default;
    ~LoadingNode() override;

private:
    engine::RefPtr<engine::scenefile::CCBAnimationManager> mAnimationManager;
};

// Makes a LoadingNode for each "itemNode" of the loading file.
class LoadingNodeLoader : public engine::scenefile::NodeLoader {
public:
    static LoadingNodeLoader* loader();

protected:
    engine::Node* newNode(engine::Node* parent, engine::scenefile::CCBReader* reader) override;
};

}  // namespace Loading
