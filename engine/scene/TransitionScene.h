#pragma once

#include <cstdint>

#include "engine/core/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

// A scene that holds the outgoing and the incoming scene for a while, draws
// both, and then hands the incoming scene to the director. While it runs the
// event dispatcher is off, so no touch reaches either scene. The director
// recognises transitions and lets them drive the lifecycle of the two
// scenes they join.
class TransitionScene : public Scene {
public:
    // The transition's own node lifecycle, then the two scenes': the
    // outgoing scene starts exiting and the incoming one enters.
    void onEnter() override;
    // The outgoing scene exits and the incoming one hears that its
    // transition finished; the dispatcher is on again.
    void onExit() override;
    // Cleans the outgoing scene up too when the director asked for it.
    void cleanup() override;
    // Both scenes, in the order sceneOrder chose; the transition's own
    // children are drawn after this, over both.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    // Which scene is drawn on top; the incoming one here.
    virtual void sceneOrder();

    // Scene's init, then holds scene as the incoming scene and the
    // director's running scene (or a new empty scene when none runs) as
    // the outgoing one. False without an incoming scene, or when it is the
    // scene already running: a transition from a scene to itself would
    // enter it twice and leave it exited once the transition is over.
    bool initWithDuration(float duration, Scene* scene);

    // Whether scene can be the incoming scene of a new transition.
    static bool canTransitionTo(Scene* scene);

    // Called when the transition's effect is over: puts both scenes back
    // in their plain state and swaps them in at the next scheduler update.
    void finish();
    // Incoming scene visible, outgoing scene hidden.
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene.get(); }
    Scene* getOutScene() const { return _outScene.get(); }
    float getDuration() const { return _duration; }

protected:
    friend class Director;

    TransitionScene() = default;
    ~TransitionScene() override;

    // Runs once, from the timer that finish schedules.
    void setNewScene(float dt);
    // Takes scene as the outgoing scene, before the transition is entered:
    // the director starts a transition that waited for another one from the
    // scene that one handed over. False, changing nothing, when scene is
    // the incoming scene.
    bool startFrom(Scene* scene);

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0.0f;  // seconds
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
};

}  // namespace engine
