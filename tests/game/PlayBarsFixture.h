#pragma once

// A stage for the play screen's bars: a small owner that writes down every
// handler call the bars make, a scene the bars are shown in, and files that
// replace the pack's own for one test (damaged or lacking scene files).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/ReplacedFiles.h"
#include "support/game/GameDriver.h"

namespace bars_testing {

// Stands in for the common stage layer: records "item TAG", "home", "hint",
// "popup ITEM", "left TAG" and "right TAG". It may take a bar out of the
// scene from inside a handler, as leaving the scene does.
class BarOwner : public engine::Node {
public:
    static BarOwner* create() {
        auto* owner = new BarOwner();
        owner->autorelease();
        return owner;
    }

    std::vector<std::string> calls;
    engine::Node* removeOnCall = nullptr;  // not retained

    void onItem(engine::Ref* sender) { note("item", sender); }
    void onHome(engine::Node*) { note("home", nullptr); }
    void onHint(engine::Node*) { note("hint", nullptr); }
    void onPopup(engine::Node* request) { note("popup", request); }
    void onLeft(engine::Ref* sender) { note("left", sender); }
    void onRight(engine::Ref* sender) { note("right", sender); }

private:
    void note(const std::string& what, engine::Ref* with) {
        auto* node = dynamic_cast<engine::Node*>(with);
        calls.push_back(node == nullptr ? what : what + " " + std::to_string(node->getTag()));
        if (removeOnCall != nullptr) {
            engine::Node* leaving = removeOnCall;
            removeOnCall = nullptr;
            leaving->removeFromParentAndCleanup(true);
        }
    }
};

class PlayBarsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        scene->retain();
        owner = BarOwner::create();
        scene->addChild(owner);
    }
    void TearDown() override {
        // A scene never shown is not cleaned up by the director: timelines
        // that started as a file was read would keep their nodes alive.
        if (!scene->isRunning()) scene->cleanup();
        scene->release();
        GameTest::TearDown();
    }

    // Shows the scene with the bars added so far.
    void show() {
        driver->runScene(scene);
        driver->step();
        driver->audio().clear();
    }

    // How many times the effect was started.
    int effectCount(const std::string& name) const {
        int count = 0;
        for (const auto& played : driver->audio().effects) {
            const std::string& path = played.path;
            if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) ++count;
        }
        return count;
    }

    void replaceFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testing_support::replaceFile(*driver, name, bytes);
    }
    void replaceScene(const std::string& name, const std::string& description) {
        testing_support::replaceScene(*driver, name, description);
    }

    engine::Scene* scene = nullptr;  // retained by the test
    BarOwner* owner = nullptr;       // a child of the scene
};

}  // namespace bars_testing
