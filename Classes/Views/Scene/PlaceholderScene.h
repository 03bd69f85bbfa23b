#pragma once

// Stands in for a scene that is not built yet: a plain coloured screen with
// the scene's name on it, so that the ways into that scene can already be
// followed and seen. Each one logs that it is a stand-in.

#include <string>

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace Placeholder {

class PlaceholderLayer : public engine::Layer {
public:
    // A scene holding one placeholder layer for the named scene; null when
    // it cannot be made.
    static engine::Scene* createScene(const std::string& sceneName);
    static PlaceholderLayer* create(const std::string& sceneName);

    const std::string& getSceneName() const { return _sceneName; }

protected:
    PlaceholderLayer() = default;
    bool initWithName(const std::string& sceneName);

private:
    std::string _sceneName;
};

}  // namespace Placeholder
