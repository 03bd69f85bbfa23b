// The hint scene and the hint box, driven by real taps: the buttons'
// pictures, which hint each button opens and where its text starts, the
// box's close button, the way back to the title, a hint with nothing to
// show, and the play screen's hint button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/CHint/CCBHint.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "GameTestNames.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/ScrollView.h"
#include "game/ReplacedFiles.h"
#include "game/ScreenCapture.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

using testing_support::findNode;
using testing_support::GameDriver;

namespace {

using testing_support::kButtonSound;
using testing_support::kFrames;

// Whether the node is a sprite showing that frame of the cache.
using testing_support::shows;

// The boxes on the owner, bottom first.
std::vector<Hint::sHintLayer*> boxesOn(engine::Node* owner) {
    std::vector<Hint::sHintLayer*> boxes;
    for (engine::Node* child : owner->getChildren()) {
        if (auto* box = dynamic_cast<Hint::sHintLayer*>(child)) boxes.push_back(box);
    }
    return boxes;
}

class HintScreens : public testing_support::GameTest {
protected:
    // Taps the close button of the box (its only button): by place, since
    // its tag is shared with buttons below it.
    void tapClose(Hint::sHintLayer* box) {
        auto* close = findNode<engine::MenuItem>(box->getDetail());
        ASSERT_NE(close, nullptr);
        const engine::Vec2 at = driver->framePointOf(close);
        driver->tapAt(at.x, at.y);
        driver->step(2);
    }

    Hint::HintScene* showHintScene() {
        engine::Scene* scene = Hint::HintScene::createScene();
        driver->runScene(scene);
        driver->step(2);
        driver->audio().clear();
        return findNode<Hint::HintScene>(scene);
    }

    int buttonSounds() const {
        int count = 0;
        for (const auto& played : driver->audio().effects) {
            if (played.path.find(kButtonSound) != std::string::npos) ++count;
        }
        return count;
    }
};

TEST_F(HintScreens, ButtonsShowTheirHintPicturesAndTheRewardButtonIsGone) {
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    Hint::CCBHint* hint = scene->getHintNode();
    struct Case {
        engine::MenuItemSprite* button;
        std::string normal, selected, disabled;
    };
    std::vector<Case> cases = {
        {hint->ads, "banner_on.png", "banner_on.png", "banner_on.png"},
        {hint->nezumi, "hint_nezumi_off.png", "hint_nezumi_on.png", "hint_nezumi_off.png"},
    };
    engine::MenuItemSprite* stages[] = {hint->stage0101, hint->stage0201, hint->stage0301, hint->stage0401,
                                        hint->stage0501, hint->stage0601, hint->stage0701};
    for (int stage = 1; stage <= 7; ++stage) {
        const std::string off = "hint_" + std::to_string(stage) + "_off.png";
        cases.push_back({stages[stage - 1], off, "hint_" + std::to_string(stage) + "_on.png", off});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        ASSERT_NE(c.button, nullptr);
        EXPECT_TRUE(shows(c.button->getNormalImage(), c.normal));
        EXPECT_TRUE(shows(c.button->getSelectedImage(), c.selected));
        EXPECT_TRUE(shows(c.button->getDisabledImage(), c.disabled));
    }
    ASSERT_NE(hint->reword, nullptr);
    EXPECT_FALSE(hint->reword->isVisible());
    EXPECT_FALSE(hint->reword->isEnabled());
    EXPECT_TRUE(driver->log().contains("HintScene::normalImage   hint_3_off.png"));
    testing_support::captureScreen(*driver, "hint-scene");
}

// Each button opens its own hint: its title picture, its text file (the
// texts differ in height), and the top of the text at the top of the area,
// whether the text is shorter than the area (positive offset) or longer.
TEST_F(HintScreens, EachButtonOpensItsHintWithTheTopOfTheTextShowing) {
    struct Case {
        int number;
        float textHeight;  // of the hint's text file
    };
    const Case cases[] = {{1, 422}, {2, 626}, {3, 660}, {4, 558}, {5, 660}, {6, 490}, {7, 558}, {8, 592}};
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("hint " + std::to_string(c.number));
        driver->audio().clear();
        ASSERT_TRUE(driver->tapTag(c.number));
        driver->step(2);
        EXPECT_EQ(scene->getLastTapped(), c.number);
        EXPECT_EQ(buttonSounds(), 1);
        ASSERT_EQ(boxesOn(scene).size(), 1u);
        Hint::sHintLayer* box = boxesOn(scene).front();
        EXPECT_EQ(box->getTag(), Hint::sHintLayer::kTag);
        EXPECT_EQ(box->getLocalZOrder(), Hint::sHintLayer::kZOrder);
        EXPECT_TRUE(shows(box->getDetail()->hintDetailTitle, "hint_title" + std::to_string(c.number) + ".png"));

        engine::extension::ScrollView* scroll = box->getScrollView();
        ASSERT_NE(scroll, nullptr);
        const engine::Size area = box->getDetail()->scrollLayer->getContentSize();
        EXPECT_FLOAT_EQ(scroll->getContentSize().height, c.textHeight);
        EXPECT_FLOAT_EQ(scroll->getViewSize().height, area.height);
        EXPECT_EQ(scroll->getDirection(), engine::extension::ScrollView::Direction::VERTICAL);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().y, area.height - c.textHeight);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().x, 0);
        // The view hangs from the area's top edge and fills it.
        const engine::Rect frame = scroll->getBoundingBox();
        EXPECT_FLOAT_EQ(frame.getMinY(), 0);
        EXPECT_FLOAT_EQ(frame.getMaxY(), area.height);
        if (c.number == 5) testing_support::captureScreen(*driver, "hint-box-stage5");

        driver->audio().clear();
        tapClose(box);
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_TRUE(boxesOn(scene).empty());
    }
}

// Let go past either end, the text settles back: a long one between its
// top and its end at the bottom of the view, a short one at the top.
TEST_F(HintScreens, TheTextSettlesWithinItsEnds) {
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    struct Case {
        int number;
        float pulledDown, pulledUp;  // where it settles
    };
    // Every stage's hint fits its view, so the long text is a stand-in for
    // hint 5, 96 points longer than the view; hint 1's is 278 shorter.
    testing_support::replaceScene(*driver, "CCB/Options/HintDetail05Text.ccbi",
                                  R"({"root": {"class": "mainLayerBack", "properties": [{"name": "contentSize",
                                      "type": "Size", "value": {"width": 560, "height": 796}}]}})");
    const Case cases[] = {{5, 0, -96}, {1, 278, 278}};
    for (const Case& c : cases) {
        SCOPED_TRACE("hint " + std::to_string(c.number));
        scene->__openHint(c.number);
        engine::extension::ScrollView* scroll = boxesOn(scene).back()->getScrollView();
        EXPECT_TRUE(scroll->isBounceable());
        scroll->setContentOffset(engine::Vec2(0, 1000));
        scroll->settleContainer(false);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().y, c.pulledDown);
        scroll->setContentOffset(engine::Vec2(0, -1000));
        scroll->settleContainer(false);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().y, c.pulledUp);
        boxesOn(scene).back()->hide();
    }
}

TEST_F(HintScreens, BoxesStackAndClosingTheTopOneLeavesTheOther) {
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    scene->__openHint(2);
    scene->__openHint(2);
    driver->step(2);
    ASSERT_EQ(boxesOn(scene).size(), 2u);
    Hint::sHintLayer* bottom = boxesOn(scene).front();
    tapClose(boxesOn(scene).back());
    ASSERT_EQ(boxesOn(scene).size(), 1u);
    EXPECT_EQ(boxesOn(scene).front(), bottom);
    // The box is modal: the hint buttons under it do not hear a tap.
    driver->tapAt(driver->framePointOf(scene->getHintNode()->stage0401).x,
                  driver->framePointOf(scene->getHintNode()->stage0401).y);
    driver->step(2);
    EXPECT_EQ(boxesOn(scene).size(), 1u);
    EXPECT_NE(scene->getLastTapped(), 4);
}

// A hint number without a hint file, or a text file that cannot be read,
// opens nothing rather than an empty box.
TEST_F(HintScreens, AHintWithNothingToShowOpensNothing) {
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    for (int number : {0, 9, 10, -1}) {
        SCOPED_TRACE("hint " + std::to_string(number));
        scene->__openHint(number);
        EXPECT_TRUE(boxesOn(scene).empty());
    }
    EXPECT_EQ(Hint::sHintLayer::create("CCB/Options/NoSuchHintText.ccbi", 1), nullptr);
    EXPECT_TRUE(driver->log().contains("NoSuchHintText.ccbi could not be read"));
}

// Straight back to the title: no fade, the loading scene for the title at
// once, and the button sound twice.
TEST_F(HintScreens, TitleButtonLeavesAtOnceWithTwoSounds) {
    ASSERT_NE(showHintScene(), nullptr);
    ASSERT_TRUE(driver->tapTag(Hint::HintScene::kTopTag));
    driver->step(2);
    EXPECT_EQ(buttonSounds(), 2);
    ASSERT_FALSE(driver->sceneChanges().empty());
    EXPECT_EQ(driver->sceneChanges().back().contentClass, "Loading::LoadingScene");
    auto* loading = findNode<Loading::LoadingScene>(driver->runningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
    EXPECT_TRUE(driver->log().contains("HintScene::__callTop"));
}

// The back key closes the box on top first, one a press, with the close
// button's sound; with no box left it does what the title button does.
TEST_F(HintScreens, TheBackKeyClosesTheTopBoxThenLeavesAsTheTitleButtonDoes) {
    Hint::HintScene* scene = showHintScene();
    ASSERT_NE(scene, nullptr);
    scene->__openHint(2);
    scene->__openHint(3);
    driver->step(2);
    ASSERT_EQ(boxesOn(scene).size(), 2u);
    Hint::sHintLayer* bottom = boxesOn(scene).front();
    driver->audio().clear();
    driver->pressBack();
    ASSERT_EQ(boxesOn(scene).size(), 1u);
    EXPECT_EQ(boxesOn(scene).front(), bottom);
    EXPECT_EQ(buttonSounds(), 1);
    driver->pressEscape();
    EXPECT_TRUE(boxesOn(scene).empty());
    EXPECT_TRUE(driver->sceneChanges().empty() ||
                driver->sceneChanges().back().contentClass != "Loading::LoadingScene");
    driver->pressBack();
    driver->step(2);
    ASSERT_FALSE(driver->sceneChanges().empty());
    EXPECT_EQ(driver->sceneChanges().back().contentClass, "Loading::LoadingScene");
    auto* loading = findNode<Loading::LoadingScene>(driver->runningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
}

// Back on the hint scene starts the trip to the title; a second back,
// pressed at any frame of that trip (the loading scene, the fades), is
// pressed before the title shows and so acts on nothing: the title shows
// and the game goes on, even when the key comes up once the title is there.
TEST_F(HintScreens, ABackKeyPressedOnTheWayToTheTitleDoesNotQuit) {
    auto titleShown = [&] {
        return dynamic_cast<engine::TransitionScene*>(driver->runningScene()) == nullptr &&
               driver->destination() == "GameStart::GameStartScene";
    };
    bool pressedOnceTitleShown = false;
    for (int frame = 0; !pressedOnceTitleShown && frame < 10 * kFrames; ++frame) {
        SCOPED_TRACE("second back key " + std::to_string(frame) + " frames into the trip");
        ASSERT_NE(showHintScene(), nullptr);
        driver->pressBack();
        ASSERT_TRUE(driver->stepUntil([&] { return driver->destination() == "Loading::LoadingScene"; }, 5));
        driver->step(frame);
        pressedOnceTitleShown = titleShown();
        if (pressedOnceTitleShown) break;
        driver->pressBack();
        // Once the end is asked, the next frame ends the director.
        ASSERT_TRUE(
            driver->stepUntil([&] { return driver->director()->isEndRequested() || titleShown(); }, 10 * kFrames));
        ASSERT_FALSE(driver->director()->isEndRequested());
    }
    EXPECT_TRUE(pressedOnceTitleShown) << "the trip never reached the title";
}

// The same trip with fingers: one that goes down at any frame of it (the
// loading scene, the fades) goes down before the title shows, on a title
// that is not there yet, and presses nothing of it: not when it comes up
// before the title shows, nor when it is held until the title is there.
// Each of the title's buttons is pressed so, where the title draws it.
TEST_F(HintScreens, AFingerDownOnTheWayToTheTitlePressesNothingThere) {
    auto titleShown = [&] {
        return dynamic_cast<engine::TransitionScene*>(driver->runningScene()) == nullptr &&
               driver->destination() == "GameStart::GameStartScene";
    };
    std::vector<engine::Vec2> buttons;
    driver->runScene(GameStart::GameStartScene::createScene());
    const std::function<void(const engine::Node*)> collect = [&](const engine::Node* node) {
        if (!node->isVisible()) return;
        if (auto* item = dynamic_cast<const engine::MenuItem*>(node); item != nullptr && item->isEnabled()) {
            buttons.push_back(driver->framePointOf(item));
        }
        for (const engine::Node* child : node->getChildren()) collect(child);
    };
    collect(driver->runningScene());
    ASSERT_GE(buttons.size(), 5U) << "the title's buttons";

    constexpr int kHeld = 8;  // frames each finger stays down
    for (const engine::Vec2& at : buttons) {
        SCOPED_TRACE("at " + std::to_string(at.x) + ", " + std::to_string(at.y));
        ASSERT_NE(showHintScene(), nullptr);
        driver->pressBack();
        ASSERT_TRUE(driver->stepUntil([&] { return driver->destination() == "Loading::LoadingScene"; }, 5));
        const int soundsBefore = buttonSounds();
        // Between every two frames of the trip a tap, and a finger that
        // stays down kHeld frames: those put down last come up on the title.
        std::vector<long> held;
        for (int frame = 0; !titleShown(); ++frame) {
            ASSERT_LT(frame, 10 * kFrames) << "the trip never reached the title";
            driver->tapAt(at.x, at.y);
            held.push_back(driver->fingerDown(at.x, at.y));
            if (held.size() > kHeld) {
                driver->fingerUp(held.front(), at.x, at.y);
                held.erase(held.begin());
            }
            driver->step();
        }
        const std::size_t arrived = driver->sceneChanges().size();
        for (const long finger : held) {
            driver->fingerUp(finger, at.x, at.y);
            driver->step();
        }
        driver->stepSeconds(1.0);
        EXPECT_EQ(buttonSounds(), soundsBefore);
        EXPECT_EQ(driver->sceneChanges().size(), arrived) << "the title went on to " << driver->destination();
        EXPECT_TRUE(titleShown());
        EXPECT_FALSE(engine::Director::getInstance()->isSceneChangeAsked());
    }
}

TEST_F(HintScreens, EntryReportsTheScreenView) {
    driver->runScene(engine::Scene::create());
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::hintTag));
    ASSERT_TRUE(driver->stepUntil([&] { return driver->log().contains("trackView view[HintScene]"); }, 4 * kFrames));
    EXPECT_EQ(driver->destination(), "Hint::HintScene");
}

// The play screen's hint button opens the hint of the stage in play over
// the stage, whatever the stage is doing.
TEST_F(HintScreens, PlayScreenHintButtonOpensTheStagesHint) {
    auto* data = common::DataManager::getInstance();
    data->setGamePlayStage(1);
    data->resetStageData(1);
    driver->runScene(GamePlay::GamePlayScene::createScene());
    auto* stage = findNode<GamePlay::GamePlayLayerCommon>(driver->runningScene());
    ASSERT_NE(stage, nullptr);
    // The stage's title and opening talk take the first taps; the hint
    // button works as soon as nothing lies over the header.
    for (int tries = 0; tries < 40 && boxesOn(stage).empty(); ++tries) {
        driver->stepSeconds(0.5);
        ASSERT_TRUE(driver->tapTag(common::GameHeader::kHintTag));
        driver->step(2);
    }
    ASSERT_EQ(boxesOn(stage).size(), 1u);
    Hint::sHintLayer* box = boxesOn(stage).front();
    EXPECT_EQ(box->getTag(), Hint::sHintLayer::kTag);
    EXPECT_TRUE(shows(box->getDetail()->hintDetailTitle, "hint_title1.png"));
    EXPECT_FLOAT_EQ(box->getScrollView()->getContentSize().height, 422);
    testing_support::captureScreen(*driver, "hint-box-over-stage1");

    tapClose(box);
    EXPECT_TRUE(boxesOn(stage).empty());
    // A stage with no hint (none past the last) opens nothing.
    stage->showStageHint(99);
    EXPECT_TRUE(boxesOn(stage).empty());
}

}  // namespace
