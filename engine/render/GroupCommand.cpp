/*
 * Gives each group command the id of a render queue and reuses ids that other commands have
 * returned. A command takes its id in the constructor, exchanges it in init() and returns it in
 * the destructor; the manager asks the renderer for a new queue when no known id is free.
 */
#include "engine/render/GroupCommand.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

int GroupCommandManager::getGroupId() {
    for (auto& [id, used] : _groupMapping) {
        if (!used) {
            used = true;
            return id;
        }
    }
    if (_renderer == nullptr) {
        log("GroupCommandManager: no renderer to create a render queue");
        return -1;
    }
    const int id = _renderer->createRenderQueue();
    _groupMapping[id] = true;
    return id;
}

void GroupCommandManager::releaseGroupId(int groupId) {
    // getGroupId() returns -1 when there is no renderer. That value must stay out of the map, or
    // it would later be handed out as a free id.
    if (groupId < 0) return;
    _groupMapping[groupId] = false;
}

GroupCommand::GroupCommand() {
    _type = Type::GROUP;
    _manager = Director::getInstance()->getRenderer()->getGroupCommandManager();
    _renderQueueId = _manager->getGroupId();
}

GroupCommand::~GroupCommand() { _manager->releaseGroupId(_renderQueueId); }

void GroupCommand::init(float globalZOrder) {
    _globalOrder = globalZOrder;
    _manager->releaseGroupId(_renderQueueId);
    _renderQueueId = _manager->getGroupId();
}

}  // namespace engine
