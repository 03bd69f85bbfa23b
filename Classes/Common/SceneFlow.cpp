#include "Classes/Common/SceneFlow.h"

#include <cstdint>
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
    node->runAction(
        engine::Sequence::create(engine::DelayTime::create(seconds), engine::CallFunc::create(std::move(call))));
}

namespace {
// The change the game asked for last, and in which frame.
const engine::Scene* g_asked = nullptr;
std::uint32_t g_askedFrame = 0;
}  // namespace

bool sceneChangeAsked() {
    engine::Director* director = engine::Director::getInstance();
    return g_asked != nullptr && g_askedFrame == director->getTotalFrames() && director->getNextScene() == g_asked;
}

bool fadeToScene(float seconds, engine::Scene* scene) {
    if (scene != nullptr && sceneChangeAsked()) {
        engine::log("fadeToScene: the scene changes already in this frame; this change is dropped");
        // Never shown, it still holds what its making started until its
        // cleanup.
        scene->cleanup();
        return false;
    }
    auto* fade = scene != nullptr ? engine::TransitionFade::create(seconds, scene, engine::Color3B::BLACK) : nullptr;
    if (fade == nullptr) {
        engine::logError("fadeToScene: no scene to fade into; the running scene stays");
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(fade);
    g_asked = fade;
    g_askedFrame = director->getTotalFrames();
    return true;
}

}  // namespace common
