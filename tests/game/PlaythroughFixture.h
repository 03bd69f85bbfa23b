#pragma once

// What playing a stage through real taps needs: the play scene of a stage
// from its starting save, talks tapped through line by line, back buttons,
// objects tapped inside one place (the header and footer share their small
// tags), items selected in the header and the footer's arrows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "CloseAnswerSweep.h"
#include "engine/core/RefPtr.h"
#include "engine/core/UserDefault.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace testing_support {

template <class Stage>
class StagePlaythrough : public GameTest {
protected:
    static constexpr int kSeconds = GameDriver::kFramesPerSecond;

    // Every frame a stage test plays is a moment the window's close button
    // may be pressed: each is checked (CloseAnswerSweep).
    void SetUp() override {
        GameTest::SetUp();
        if (driver == nullptr || !driver->ok()) return;
        closeSweep = std::make_unique<CloseAnswerSweep>(*driver);
        driver->setAfterEachFrame([this] { closeSweep->afterFrame(); });
    }
    void TearDown() override {
        if (closeSweep != nullptr) {
            EXPECT_EQ(closeSweep->faults(), "") << "the close button, over " << closeSweep->framesSeen() << " frames";
            RecordProperty("close_sweep", std::to_string(closeSweep->framesSeen()) + " frames, longest wait " +
                                              std::to_string(closeSweep->longestWait()) + ", " +
                                              std::to_string(closeSweep->realRequests()) + " real requests");
            driver->setAfterEachFrame({});
        }
        GameTest::TearDown();
    }

    // The play scene of the stage as a new play of it starts: the stage in
    // play and its starting header.
    void startStage(int number) {
        auto* data = common::DataManager::getInstance();
        data->setGamePlayStage(number);
        data->resetStageData(number);
        enterStage();
    }

    // The play scene again, from the save data as it stands.
    void enterStage() {
        driver->runScene(GamePlay::GamePlayScene::createScene());
        stage = findNode<Stage>(driver->runningScene());
        ASSERT_NE(stage, nullptr);
    }

    Typewriter::TypewriterLayer* talk() const { return findNode<Typewriter::TypewriterLayer>(driver->runningScene()); }

    // Waits for a talk, then taps that talk through: each tap once the line
    // shown has ended, one tap a line (the last one closes the box; a talk
    // that follows at once is left for the next call). Returns the taps
    // made, or -1 when no talk came or it did not close.
    int finishTalk(const std::function<void()>& onFirstLine = {}) {
        if (!driver->stepUntil([&] { return talk() != nullptr; }, 3 * kSeconds)) return -1;
        Typewriter::TypewriterLayer* box = talk();
        const engine::RefPtr keep(box);
        driver->noteNextInput("a talk, each line tapped once it has ended");
        const auto open = [&] { return box->getParent() != nullptr; };
        int taps = 0;
        while (open() && taps < 20) {
            // The box counts its lines from 1 and moves on when one ends.
            const auto lineEnded = [&] { return box->getLineNumber() > taps + 1 && box->isTapEnabled(); };
            if (!driver->stepUntil([&] { return lineEnded() || !open(); }, 3 * kSeconds)) return -1;
            if (!open()) break;
            driver->stepSeconds(0.1);
            if (taps == 0 && onFirstLine) onFirstLine();
            driver->tapAt(320, 1000);
            ++taps;
            driver->step(2);
        }
        return open() ? -1 : taps;
    }

    // The back button of the pop-up on top, once it shows.
    void tapBack() {
        driver->stepSeconds(0.3);
        driver->noteNextInput("the back button");
        driver->tapAt(320, 1136 - 50);
        driver->step(2);
    }

    // An item close-up typing its line, closed by its back button.
    void closeItemCloseUp() {
        EXPECT_GT(finishTalk(), 0);
        tapBack();
        driver->stepSeconds(0.3);
    }

    // A play that went right logs no error line: only what is wrong is one.
    void expectNoErrorLogged() const {
        std::string errors;
        for (const std::string& line : driver->log().lines()) {
            if (line.starts_with("error: ")) errors += line;
        }
        EXPECT_EQ(errors, "");
    }

    bool saved(const std::string& key) const { return engine::UserDefault::getInstance()->getBoolForKey(key.c_str()); }
    int savedNumber(const std::string& key) const {
        return engine::UserDefault::getInstance()->getIntegerForKey(key.c_str(), -1);
    }

    // Steps until the script reaches that step, at most for those seconds.
    bool stepUntilStep(int step, double seconds) {
        return driver->stepUntil([&] { return stage->getStep() == step; }, static_cast<int>(seconds * kSeconds));
    }

    // The visible menu item with that tag under a node, tapped at its centre.
    bool tapUnder(const engine::Node* root, int tag) {
        engine::MenuItem* item = visibleItemUnder(root, tag);
        if (item == nullptr) return false;
        const engine::Vec2 at = driver->framePointOf(item);
        driver->noteNextInput("tag " + std::to_string(tag) + " of " + GameDriver::className(root));
        driver->tapAt(at.x, at.y);
        driver->step(2);
        return true;
    }

    // A finger on a picture the player sees (a sprite drawn from that image
    // of the pack, visible and not clear, the first found), at its centre, whatever takes
    // the tap there; false (and no tap) when no such picture shows.
    bool tapPicture(const std::string& image) {
        engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->getTextureForKey(image);
        const engine::Sprite* picture =
            texture != nullptr ? visiblePictureUnder(driver->runningScene(), texture) : nullptr;
        if (picture == nullptr) return false;
        const engine::Vec2 at = driver->framePointOf(picture);
        driver->noteNextInput("the picture " + image);
        driver->tapAt(at.x, at.y);
        driver->step(2);
        return true;
    }

    // Whether a picture of the pack shows: a sprite drawn from that image,
    // visible with its parents and not made clear.
    bool showsPicture(const std::string& image) const {
        engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->getTextureForKey(image);
        return texture != nullptr && visiblePictureUnder(driver->runningScene(), texture) != nullptr;
    }

    // An object of a location layer (the child of the stage with the
    // location's tag).
    bool tapInPlace(int location, int tag) { return tapUnder(stage->getChildByTag(location), tag); }

    // Selects the item in the header unless it is selected already (a second
    // tap would open its close-up).
    bool selectItem(int item) {
        common::GameHeader* header = stage->getHeader();
        if (header == nullptr) return false;
        for (int column = 1; column <= common::DataManager::kHeaderColumnCount; ++column) {
            if (header->getKeyItemTag(column) != item) continue;
            if (header->getToggleFlag(column)) return true;
            driver->noteNextInput("item " + std::to_string(item) + " selected in the header");
            return tapUnder(header, column) && header->getToggleFlag(column);
        }
        return false;
    }

    // The footer's arrows, leftwards, until the location shows.
    bool moveTo(int location) {
        for (int taps = 0; taps < 5 && stage->getLocationTag() != location; ++taps) {
            driver->noteNextInput("the footer's left arrow, towards location " + std::to_string(location));
            if (!tapUnder(stage->getFooter(), 1)) return false;
        }
        return stage->getLocationTag() == location;
    }

    // The menu item with the tag under a node, shown or not.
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

    Stage* stage = nullptr;
    std::unique_ptr<CloseAnswerSweep> closeSweep;

private:
    static const engine::Sprite* visiblePictureUnder(const engine::Node* node, const engine::Texture2D* texture) {
        if (node == nullptr || !node->isVisible()) return nullptr;
        for (engine::Node* child : node->getChildren()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite != nullptr && sprite->isVisible() &&
                                                                     sprite->getOpacity() > 0 &&
                                                                     sprite->getTexture() == texture) {
                return sprite;
            }
            if (const engine::Sprite* found = visiblePictureUnder(child, texture)) return found;
        }
        return nullptr;
    }
    static engine::MenuItem* visibleItemUnder(const engine::Node* node, int tag) {
        if (node == nullptr || !node->isVisible()) return nullptr;
        for (engine::Node* child : node->getChildren()) {
            if (auto* item = dynamic_cast<engine::MenuItem*>(child);
                item != nullptr && item->getTag() == tag && item->isVisible() && item->isEnabled()) {
                return item;
            }
            if (engine::MenuItem* found = visibleItemUnder(child, tag)) return found;
        }
        return nullptr;
    }
};

}  // namespace testing_support
