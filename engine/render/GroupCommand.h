#pragma once

#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class Renderer;

// Hands out render-queue ids to group commands and takes them back. One per
// renderer; an id enters the map when its queue is created and stays.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

    // A free id, or the id of a new render queue when every id is in use.
    // Never 0, the renderer's root queue.
    int getGroupId();
    void releaseGroupId(int groupId);

    // The renderer goes before the group commands that still hold ids; it
    // tells the manager so that no new queue is asked of it.
    void detachRenderer() { _renderer = nullptr; }

private:
    std::unordered_map<int, bool> _groupMapping;  // id -> in use
    Renderer* _renderer;
};

// Draws a render queue of its own in its place: a node adds the group, then
// pushes its id on the renderer's group stack while its children add their
// commands, and pops it.
class GroupCommand : public RenderCommand {
public:
    // Takes an id from the director's renderer.
    GroupCommand();
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the z-order, gives the id back and takes one again.
    void init(float globalZOrder);
    int getRenderQueueId() const { return _renderQueueId; }

private:
    RefPtr<GroupCommandManager> _manager;  // outlives the renderer if need be
    int _renderQueueId = -1;
};

}  // namespace engine
