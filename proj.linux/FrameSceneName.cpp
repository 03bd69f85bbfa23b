#include "FrameSceneName.h"

#include <string_view>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"

namespace {

bool engineClass(const std::string& name) { return std::string_view(name).starts_with("engine::"); }

// The game's scenes are engine scenes holding one of the game's layers, and
// the engine may put its own nodes (a fade's colour layer) before it.
std::string sceneName(const engine::Scene* scene) {
    if (scene == nullptr) return "no scene";
    const engine::Node* pending[64];
    std::size_t count = 0;
    for (const engine::Node* child : scene->getChildren()) {
        if (count < std::size(pending)) pending[count++] = child;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = engine::classNameOf(*pending[i]);
        if (!engineClass(name)) return name;
        for (const engine::Node* child : pending[i]->getChildren()) {
            if (count < std::size(pending)) pending[count++] = child;
        }
    }
    return engine::classNameOf(*scene);
}

}  // namespace

std::string frameSceneName(engine::Director* director) {
    const engine::Scene* scene = director->getRunningScene();
    if (const auto* transition = dynamic_cast<const engine::TransitionScene*>(scene)) {
        return engine::classNameOf(*transition) + " > " + sceneName(transition->getInScene());
    }
    return sceneName(scene);
}
