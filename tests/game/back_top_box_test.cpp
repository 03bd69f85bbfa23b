// The back-to-title box, driven by real taps: yes hands the box to its
// owner (whatever the owner then does with it), no or the back key closes
// it, and while it is shown nothing beneath it hears a touch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "GameTestNames.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "game/ScreenCapture.h"
#include "support/game/GameDriver.h"

using GamePlay::BackTopBox;
using testing_support::GameDriver;

namespace {

using testing_support::kButtonSound;
constexpr int kBelowTag = 9;

// Stands in for the stage layer: it opens the box as the home button does
// and hears the yes-handler.
class BoxOwner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(BoxOwner)

    void __callBackBackTop(engine::Node* box) {
        calls.push_back(box);
        // The stage layer replaces the whole scene; taking the box away at
        // once is the harshest thing an owner can do to it.
        if (removesBox) box->removeFromParent();
    }

    std::vector<engine::Node*> calls;
    bool removesBox = false;
};

class BackTopBoxTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        driver->runScene(scene);

        // Beneath the box: a button over the middle of the screen and a
        // listener that hears whatever reaches the bottom.
        auto* below = engine::Layer::create();
        scene->addChild(below);
        auto* picture = engine::Sprite::create();
        picture->setTextureRect(engine::Rect(0, 0, 400, 400));
        auto* item = engine::MenuItemImage::create();
        item->setNormalImage(picture);
        item->setCallback([this](engine::Ref*) { trace.push_back("button below"); });
        item->setPosition(320, 568);
        auto* menu = engine::Menu::create();
        menu->setPosition(engine::Vec2::ZERO);
        menu->addChild(item, 0, kBelowTag);
        below->addChild(menu);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            trace.push_back("bottom");
            return true;
        };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);

        owner = BoxOwner::create();
        scene->addChild(owner, 1);
    }

    // As the home button does it.
    BackTopBox* openBox(bool withOwner = true) {
        BackTopBox* box = BackTopBox::create();
        if (box == nullptr) return nullptr;
        if (withOwner) box->setCallBack(owner, &BoxOwner::__callBackBackTop);
        owner->addChild(box, BackTopBox::kZOrder, BackTopBox::kTag);
        box->show();
        driver->step();
        driver->audio().clear();
        return box;
    }

    int buttonSounds() const {
        int count = 0;
        for (const auto& played : driver->audio().effects) {
            if (played.path.find(kButtonSound) != std::string::npos) ++count;
        }
        return count;
    }

    engine::Scene* scene = nullptr;
    BoxOwner* owner = nullptr;
    std::vector<std::string> trace;
};

TEST_F(BackTopBoxTest, YesPlaysTheButtonSoundOnceThenCallsTheOwnersHandlerWithTheBox) {
    const struct {
        const char* what;
        bool withOwner;
        bool ownerRemovesBox;
    } cases[] = {
        {"owner keeps the box", true, false},
        {"owner takes the box away", true, true},
        {"no owner", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner->calls.clear();
        owner->removesBox = c.ownerRemovesBox;
        BackTopBox* box = openBox(c.withOwner);
        ASSERT_NE(box, nullptr);
        const int missing = driver->log().count("__menuSelector:: non _handler");

        ASSERT_TRUE(driver->tapTag(BackTopBox::yesTag));
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_TRUE(driver->log().contains("BackTopBox::__itemEvents tag[1]"));
        if (c.withOwner) {
            ASSERT_EQ(owner->calls.size(), 1u);
            EXPECT_EQ(owner->calls[0], box);
        } else {
            EXPECT_EQ(driver->log().count("__menuSelector:: non _handler"), missing + 1);
        }
        // Yes leaves the box to its owner: it does not close itself.
        EXPECT_EQ(owner->getChildByTag(BackTopBox::kTag) != nullptr, !c.ownerRemovesBox);
        driver->step();
        EXPECT_TRUE(trace.empty()) << trace.front();
        owner->removeAllChildren();
    }
}

TEST_F(BackTopBoxTest, NoClosesTheBoxAndWhatLiesBelowHearsTouchesAgain) {
    ASSERT_NE(openBox(), nullptr);
    ASSERT_TRUE(driver->tapTag(BackTopBox::noTag));
    EXPECT_EQ(buttonSounds(), 1);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(owner->getChildByTag(BackTopBox::kTag), nullptr);
    EXPECT_TRUE(trace.empty());

    ASSERT_TRUE(driver->tapTag(kBelowTag));
    EXPECT_EQ(trace, std::vector<std::string>{"button below"});
}

// The back key is "no": the box closes, once, whichever of the two keys and
// however often it comes, and other keys leave the box up.
TEST_F(BackTopBoxTest, TheBackKeyClosesTheBoxAsNoDoes) {
    using Key = engine::EventKeyboard::KeyCode;
    const struct {
        const char* what;
        void (GameDriver::*press)();
    } cases[] = {
        {"back", &GameDriver::pressBack},
        {"escape", &GameDriver::pressEscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openBox(), nullptr);
        driver->pressKey(Key::KEY_SPACE);
        driver->step();
        ASSERT_NE(owner->getChildByTag(BackTopBox::kTag), nullptr) << "another key closed the box";
        (driver.get()->*c.press)();
        (driver.get()->*c.press)();  // a second press finds no box
        driver->step();
        EXPECT_EQ(owner->getChildByTag(BackTopBox::kTag), nullptr);
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_TRUE(owner->calls.empty());
        ASSERT_TRUE(driver->tapTag(kBelowTag));
        EXPECT_EQ(trace, std::vector<std::string>{"button below"});
        trace.clear();
    }
}

TEST_F(BackTopBoxTest, WhileShownNothingBelowHearsATouch) {
    ASSERT_NE(openBox(), nullptr);
    // On the button below, on the box's panel, and at the bottom of the
    // screen, outside the panel but on the veil.
    driver->tapAt(320, 568);
    driver->tapAt(320, 300);
    driver->tapAt(320, 1100);
    driver->step();
    EXPECT_TRUE(trace.empty()) << trace.front();
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_NE(owner->getChildByTag(BackTopBox::kTag), nullptr);
}

TEST_F(BackTopBoxTest, ShowPlaysTheOpeningAnimationWhoseEndOnlyLogs) {
    BackTopBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(driver->events().ran("showBox"));
    EXPECT_TRUE(driver->log().contains("BackTopBox::show"));
    const int missing = driver->log().count("__menuSelector:: non _handler");
    driver->stepSeconds(0.5);
    EXPECT_EQ(driver->log().count("__menuSelector:: non _handler"), missing + 1);
    EXPECT_TRUE(owner->calls.empty());

    // As the player sees it, saved for a person to look at: the yes button
    // stands out from the veil.
    const testing_support::ScreenCapture screen = testing_support::captureScreen(*driver, "BackTopBox");
    ASSERT_EQ(screen.frame.width, GameDriver::kFrameWidth);
    engine::MenuItem* yes = driver->findMenuItem(BackTopBox::yesTag);
    ASSERT_NE(yes, nullptr);
    const engine::Vec2 at = driver->framePointOf(yes);
    EXPECT_NE(screen.rgbAt(at.x, at.y), screen.rgbAt(8, 1128));
}

TEST(BackTopBoxWithoutItsFile, CreateGivesNullWithALogLine) {
    GameDriver driver("/nonexistent/resources");
    ASSERT_TRUE(driver.ok());
    driver.runScene(engine::Scene::create());
    EXPECT_EQ(BackTopBox::create(), nullptr);
    EXPECT_TRUE(driver.log().contains("BackTopBox::init: CCB/Options/backTopBox.ccbi could not be read"));
}

}  // namespace
