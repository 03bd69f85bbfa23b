#pragma once

// A running scene with one node that stands for the owner of the layers a
// test adds (the stage layer, as a rule): the owner records what its layers
// report. Owner has a create() that makes an autoreleased node.

#include "engine/scene/Scene.h"
#include "support/game/GameDriver.h"

namespace testing_support {

template <class Owner>
class OwnerSceneTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        owner = Owner::create();
        scene->addChild(owner);
        driver->runScene(scene);
    }

    engine::Scene* scene = nullptr;
    Owner* owner = nullptr;
};

}  // namespace testing_support
