#pragma once

// Reads the generated game files the way the game does (a fresh default
// loader library with the game's custom class names registered, a reader
// without owner) but with a root that accepts every member and resolves
// every callback by name, recording them, so a test can compare a file with
// what the game code expects of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/scenefile/NodeLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "support/FrameStepper.h"

namespace gamefiles {

class RecordingRoot : public engine::Layer,
                      public engine::scenefile::CCBMemberVariableAssigner,
                      public engine::scenefile::CCBSelectorResolver {
public:
    static RecordingRoot* create();

    bool onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) override;
    bool assignCustomProperty(engine::Ref* target, const std::string& name, const engine::Value& value) override {
        return false;
    }
    engine::scenefile::MenuHandler resolveMenuItemSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::CallFuncHandler resolveCallFuncSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::ControlHandler resolveControlSelector(engine::Ref* target, const std::string& name) override;

    void onMenu(engine::Ref* sender) {}
    void onCallFunc(engine::Node* node) {}
    void onControl(engine::Ref* sender, engine::extension::ControlEvent event) {}

    std::set<std::string> members;
    std::set<std::string> selectors;
};

// What a read gives: the root (retained until `release`) and its player.
struct GameFile {
    engine::Node* root = nullptr;
    RecordingRoot* recording = nullptr;  // the root when it is a custom class
    engine::scenefile::CCBAnimationManager* player = nullptr;

    std::set<std::string> timelines() const;
    // The callback names of a timeline's keyframes, with their times.
    std::vector<std::pair<float, std::string>> callbacks(const std::string& timeline) const;
    float duration(const std::string& timeline) const;
    std::set<int> tags() const;  // every node's tag but -1 (unset)
    void release();
};

// The custom class names the game registers somewhere; `only`, when not
// empty, limits them as a game class reading one file does.
std::vector<std::string> customClassNames();

// Reads a file under the resource root; root is null when reading failed.
GameFile readGameFile(const std::string& file, const std::vector<std::string>& only = {});

// Visits every node of a tree, root first.
void visit(engine::Node* node, const std::function<void(engine::Node*)>& f);

// The director on a headless 640 x 1136 view reading the generated game
// files, torn down with its autoreleased objects after each test. The GL call
// log stays off: it keeps the software rasteriser's own allocations out of
// the leak check.
class GameDirectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::Director* director = nullptr;
    testing_support::FrameStepper stepper{1.0 / 60};
};

}  // namespace gamefiles
