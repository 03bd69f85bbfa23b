#pragma once

// A stage played as a player would, through real taps: the play scene of
// the stage from the save, its talks tapped through line by line, back
// buttons, and objects tapped where they are drawn when their tag is shared
// with the header's columns or the footer's arrows.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "engine/core/Scene.h"
#include "engine/core/UserDefault.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace stage_testing {

constexpr int kSeconds = testing_support::GameDriver::kFramesPerSecond;

template <class Script>
class StagePlayTest : public testing_support::GameTest {
protected:
    // A fresh start of the stage: its items and status reset, as the title
    // and the stage select start it.
    void startStage(int stageNumber) {
        auto* data = common::DataManager::getInstance();
        data->setGamePlayStage(stageNumber);
        data->resetStageData(stageNumber);
        enterStage();
    }

    // The play scene of the stage in the save, with the save as it is.
    void enterStage() {
        driver->runScene(GamePlay::GamePlayScene::createScene());
        stage = testing_support::findNode<Script>(driver->runningScene());
        ASSERT_NE(stage, nullptr);
    }

    bool stepUntilStep(int step, double seconds) {
        return driver->stepUntil([&] { return stage->getStep() == step; }, static_cast<int>(seconds * kSeconds));
    }

    int lineEnds() const {
        int count = 0;
        for (const std::string& line : driver->log().lines()) {
            if (line.find("_textLoadEnd::") == 0) ++count;
        }
        return count;
    }

    Typewriter::TypewriterLayer* talk() const {
        return testing_support::findNode<Typewriter::TypewriterLayer>(driver->runningScene());
    }

    // Waits for a talk, then taps it through: each tap once the line shown
    // has ended, one tap a line (the last one closes the box). Returns the
    // taps made, or -1 when no talk came or it did not close.
    int finishTalk(const std::function<void()>& onFirstLine = {}) {
        if (!driver->stepUntil([&] { return talk() != nullptr; }, 3 * kSeconds)) return -1;
        int taps = 0;
        int ended = lineEnds();
        while (talk() != nullptr && taps < 20) {
            if (!driver->stepUntil([&] { return lineEnds() > ended || talk() == nullptr; }, 3 * kSeconds)) return -1;
            if (talk() == nullptr) break;
            ended = lineEnds();
            driver->stepSeconds(0.1);
            if (taps == 0 && onFirstLine) onFirstLine();
            driver->tapAt(320, 1000);
            ++taps;
            driver->step(2);
        }
        return talk() == nullptr ? taps : -1;
    }

    // The back button of the pop-up on top, once it shows.
    void tapBack() {
        driver->stepSeconds(0.3);
        driver->tapAt(320, 1136 - 50);
        driver->step(2);
    }

    // Taps the menu item with the tag under that node where it is drawn;
    // false (and no tap) when there is none.
    bool tapItemUnder(const engine::Node* root, int tag) {
        const engine::MenuItem* item = itemUnder(root, tag);
        if (item == nullptr) return false;
        const engine::Vec2 at = driver->framePointOf(item);
        driver->tapAt(at.x, at.y);
        driver->step(2);
        return true;
    }

    static const engine::MenuItem* itemUnder(const engine::Node* root, int tag) {
        if (root == nullptr) return nullptr;
        for (const engine::Node* child : root->getChildren()) {
            if (auto* item = dynamic_cast<const engine::MenuItem*>(child); item != nullptr && item->getTag() == tag) {
                return item;
            }
            if (const engine::MenuItem* found = itemUnder(child, tag)) return found;
        }
        return nullptr;
    }

    bool saved(const std::string& key) const { return engine::UserDefault::getInstance()->getBoolForKey(key.c_str()); }
    int savedNumber(const std::string& key) const {
        return engine::UserDefault::getInstance()->getIntegerForKey(key.c_str(), -1);
    }

    Script* stage = nullptr;
};

}  // namespace stage_testing
