// Tests with leftovers planted in them, for the left-behind check
// (support/check/LeftBehindCheck.cpp). Disabled: they run only from
// left_behind_planted.sh, which expects each planted one to fail naming
// what it left, and the tidy one to pass.
#include <gtest/gtest.h>

#include "engine/core/RefPtr.h"
#include "engine/core/__Array.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/game/GameDriver.h"

namespace {

// Reachable to the process's end, so no leak checker would see them.
engine::RefPtr<engine::Node> g_plantedNode;
engine::RefPtr<engine::Scene> g_plantedScene;

struct ProcessWideHolder : engine::Ref {
    engine::RefPtr<engine::__Array> part = engine::RefPtr<engine::__Array>(engine::__Array::create());
};

TEST(LeftBehindPlanted, DISABLED_ANodeKeptByAStatic) {
    testing_support::GameDriver driver;
    ASSERT_TRUE(driver.ok());
    g_plantedNode = engine::RefPtr<engine::Node>(engine::Node::create());
}

TEST(LeftBehindPlanted, DISABLED_ASceneKeptPastItsDirector) {
    testing_support::GameDriver driver;
    ASSERT_TRUE(driver.ok());
    g_plantedScene = engine::RefPtr<engine::Scene>(engine::Scene::create());
    g_plantedScene->addChild(engine::Node::create());
    driver.runScene(g_plantedScene.get());
    driver.step(2);
}

// Made and let go within the test, and a process-wide instance with what
// it makes as it is made: nothing left of the test's.
TEST(LeftBehindPlanted, DISABLED_TidyWithAProcessWideInstance) {
    testing_support::GameDriver driver;
    ASSERT_TRUE(driver.ok());
    driver.runScene(engine::Scene::create());
    driver.step(2);
    static ProcessWideHolder* holder = engine::makeProcessWide([] { return new ProcessWideHolder(); });
    EXPECT_NE(holder->part, nullptr);
}

}  // namespace
