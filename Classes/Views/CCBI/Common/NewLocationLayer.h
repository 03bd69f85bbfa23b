#pragma once

// The notice a stage shows when it opens a location the player has not been
// to: the announcement timeline of that location plays, and when it reaches
// its "callBackEnd" keyframe the owner hears it (with the notice, whose tag
// is the location) and the notice closes. It has no back button.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace common {

class CCBNewLocation : public SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBNewLocation)

    void setCallBackEnd(const NodeHandler& handler) { _end = handler; }
    void __callBackEnd(engine::Node* node);

protected:
    CCBNewLocation();

private:
    NodeHandler _end;
};

using CCBNewLocationLoader = SceneFileRootLoader<CCBNewLocation>;

class NewLocationLayer : public subLayer {
public:
    static constexpr const char* kSceneFile = "CCB/Games/Location/NewLocation.ccbi";

    static NewLocationLayer* create(int locationTag);
    bool init(int locationTag);
    using subLayer::init;

    void setCallBackEnd(const NodeHandler& handler) { _end = handler; }
    template <class T, class Owner>
    void setCallBackEnd(T* target, void (Owner::*handler)(engine::Node*)) {
        _end = NodeHandler(target, handler);
    }

    void onEnterTransitionDidFinish() override;
    // Runs the announcement of the location; locations without one run
    // nothing.
    void runNewLocationTimeline(int locationTag);
    void __callBackEnd(engine::Node* node);

    int getLocationTag() const { return _locationTag; }

protected:
    NewLocationLayer() = default;

private:
    NodeHandler _end;
    CCBNewLocation* _root = nullptr;  // a child
    int _locationTag = 1;
};

}  // namespace common
