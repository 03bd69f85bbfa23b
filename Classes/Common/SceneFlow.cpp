/*
 * Puts layers into scenes, delays calls through node actions and swaps the running scene with a
 * fade. A change goes through fadeToScene, which looks for one already asked for before it builds
 * the transition.
 */
#include "Classes/Common/SceneFlow.h"

#include <utility>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"

namespace common {

engine::Scene* sceneHolding(engine::Node* layer) {
    if (layer == nullptr) return nullptr;
    auto* scene = engine::Scene::create();
    if (scene == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

void runAfter(engine::Node* node, float seconds, std::function<void()> call) {
    if (node == nullptr) return;
    // The call is moved into the action, so whatever it captures must still be valid when the
    // delay ends.
    node->runAction(
        engine::Sequence::create(engine::DelayTime::create(seconds), engine::CallFunc::create(std::move(call))));
}

bool sceneChangeAsked() { return engine::Director::getInstance()->isSceneChangeAsked(); }

bool fadeToScene(float seconds, engine::Scene* scene) {
    // Null is tested first, so that a null scene goes on to the error below instead of to cleanup.
    if (scene != nullptr && sceneChangeAsked()) {
        engine::log("fadeToScene: the scene changes already in this frame; this change is dropped");
        // Never shown, it still holds what its making started until its
        // cleanup.
        scene->cleanup();
        return false;
    }
    // A null scene and a failed transition both give null here, so one check covers them.
    auto* fade = scene != nullptr ? engine::TransitionFade::create(seconds, scene, engine::Color3B::BLACK) : nullptr;
    if (fade == nullptr) {
        engine::logError("fadeToScene: no scene to fade into; the running scene stays");
        return false;
    }
    return engine::Director::getInstance()->replaceScene(fade);
}

}  // namespace common
