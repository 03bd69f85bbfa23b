#include "Classes/Common/SceneFlow.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TransitionFade.h"

namespace common {

engine::Scene* sceneHolding(engine::Node* layer) {
    if (layer == nullptr) return nullptr;
    auto* scene = engine::Scene::create();
    if (scene == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool fadeToScene(float seconds, engine::Scene* scene) {
    auto* fade = scene != nullptr ? engine::TransitionFade::create(seconds, scene, engine::Color3B::BLACK) : nullptr;
    if (fade == nullptr) {
        engine::log("fadeToScene: no scene to fade into; the running scene stays");
        return false;
    }
    engine::Director::getInstance()->replaceScene(fade);
    return true;
}

}  // namespace common
