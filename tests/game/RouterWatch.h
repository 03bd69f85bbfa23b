#pragma once

// What a menu tap left behind, as the menu tests of every screen check it:
// how many button sounds played, and which destination the game faded into
// the router for.

#include <string>

#include "Classes/Views/Scene/LoadingScene.h"
#include "GameTestNames.h"
#include "engine/scene/Scene.h"
#include "support/game/GameDriver.h"

namespace testing_support {

inline int buttonSounds(GameDriver& driver) {
    int count = 0;
    for (const auto& played : driver.audio().effects) {
        if (played.path.find(kButtonSound) != std::string::npos) ++count;
    }
    return count;
}

// The layer a scene holds, when it is of that class.
template <class T>
T* contentOf(engine::Scene* scene) {
    if (scene == nullptr || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().at(0));
}

// The destination of the loading scene the game has faded into, or -1 when
// it has not left for one within a second.
inline int destinationLeftFor(GameDriver& driver) {
    Loading::LoadingScene* loading = nullptr;
    driver.stepUntil(
        [&] {
            loading = contentOf<Loading::LoadingScene>(driver.runningScene());
            return loading != nullptr;
        },
        GameDriver::kFramesPerSecond);
    return loading != nullptr ? loading->getDestinationTag() : -1;
}

}  // namespace testing_support
