// The game driver's input: taps by tag reach the item drawn on top through
// the GL view's touch path and never a hidden or disabled one; taps at a
// point, through a talk, keys and tilt arrive as the platform delivers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/GameDriver.h"

using engine::EventKeyboard;
using engine::Vec2;

namespace {

class GameDriverInput : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        driver->runScene(scene);
        ASSERT_EQ(driver->runningScene(), scene);
    }

    // A layer holding one menu whose origin is the window's lower-left
    // corner, so that item positions are design points.
    engine::Menu* addMenuLayer(int z = 0) {
        auto* layer = engine::Layer::create();
        scene->addChild(layer, z);
        auto* menu = engine::Menu::create();
        menu->setPosition(Vec2::ZERO);
        layer->addChild(menu);
        return menu;
    }

    // A 100 x 60 colour item at (x, y) in design points that writes its name
    // into the trace when activated.
    engine::MenuItem* addItem(engine::Menu* menu, int tag, float x, float y, const std::string& name) {
        auto* picture = engine::Sprite::create();
        picture->setTextureRect(engine::Rect(0, 0, 100, 60));
        auto* item = engine::MenuItemImage::create();
        item->setNormalImage(picture);
        item->setCallback([this, name](engine::Ref*) { trace.push_back(name); });
        item->setPosition(x, y);
        menu->addChild(item, 0, tag);
        return item;
    }

    // Records every touch that reaches the scene under everything else.
    void listenBelow() {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
            trace.push_back("below");
            touchedAt.push_back(t->getLocation());
            return true;
        };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    engine::Scene* scene = nullptr;
    std::vector<std::string> trace;
    std::vector<Vec2> touchedAt;  // where touches reached the scene, in design points
};

TEST_F(GameDriverInput, TapByTagActivatesThatItemThroughTheTouchPath) {
    enum : int { kOne = 1, kTwo, kNone };
    engine::Menu* menu = addMenuLayer();
    addItem(menu, kOne, 100, 900, "one");
    engine::MenuItem* two = addItem(menu, kTwo, 500, 200, "two");
    listenBelow();

    // Design points from the bottom left become frame pixels from the top
    // left; the default projection's eye distance puts the canvas a hair off
    // one pixel per point, and the touch path undoes exactly that.
    const Vec2 point = driver->framePointOf(two);
    EXPECT_NEAR(point.x, 500, 1);
    EXPECT_NEAR(point.y, 1136 - 200, 1);
    const Vec2 back = driver->director()->convertToGL(point);
    EXPECT_NEAR(back.x, 500, 0.01);
    EXPECT_NEAR(back.y, 200, 0.01);

    EXPECT_TRUE(driver->tapTag(kTwo));
    EXPECT_EQ(trace, std::vector<std::string>{"two"});
    EXPECT_FALSE(driver->tapTag(kNone));
    EXPECT_EQ(trace, std::vector<std::string>{"two"});

    // A held tap activates on lifting, not before.
    EXPECT_TRUE(driver->tapTag(kOne, 5));
    EXPECT_EQ(trace, (std::vector<std::string>{"two", "one"}));
}

TEST_F(GameDriverInput, HiddenOrDisabledItemsAreNotFoundAndNotTapped) {
    enum class Off { ITEM_HIDDEN, ITEM_DISABLED, PARENT_HIDDEN, MENU_HIDDEN, MENU_DISABLED };
    const struct {
        Off off;
        const char* what;
    } cases[] = {{Off::ITEM_HIDDEN, "item hidden"},
                 {Off::ITEM_DISABLED, "item disabled"},
                 {Off::PARENT_HIDDEN, "layer hidden"},
                 {Off::MENU_HIDDEN, "menu hidden"},
                 {Off::MENU_DISABLED, "menu disabled"}};
    listenBelow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Menu* menu = addMenuLayer();
        constexpr int kSeven = 7;
        engine::MenuItem* item = addItem(menu, kSeven, 320, 568, "seven");
        switch (c.off) {
            case Off::ITEM_HIDDEN: item->setVisible(false); break;
            case Off::ITEM_DISABLED: item->setEnabled(false); break;
            case Off::PARENT_HIDDEN: menu->getParent()->setVisible(false); break;
            case Off::MENU_HIDDEN: menu->setVisible(false); break;
            case Off::MENU_DISABLED: menu->setEnabled(false); break;
        }
        EXPECT_EQ(driver->findMenuItem(kSeven), nullptr);
        EXPECT_FALSE(driver->tapTag(kSeven));
        driver->step();
        EXPECT_TRUE(trace.empty()) << trace.front();
        menu->getParent()->removeFromParent();
    }
}

TEST_F(GameDriverInput, TheSameTagInTwoLayersTapsTheOneDrawnOnTop) {
    const struct {
        int firstZ;
        int secondZ;
        const char* expected;
    } cases[] = {
        {0, 0, "second"},  // equal order: the later layer is drawn over the earlier
        {10, 0, "first"},  // a higher order is drawn over what was added later
        {0, -5, "first"},  // below the scene's own drawing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        constexpr int kShared = 5;
        engine::Menu* first = addMenuLayer(c.firstZ);
        addItem(first, kShared, 200, 300, "first");
        engine::Menu* second = addMenuLayer(c.secondZ);
        addItem(second, kShared, 400, 700, "second");
        EXPECT_TRUE(driver->tapTag(kShared));
        EXPECT_EQ(trace, std::vector<std::string>{c.expected});
        trace.clear();
        first->getParent()->removeFromParent();
        second->getParent()->removeFromParent();
    }
}

TEST_F(GameDriverInput, TapsAtAPointAndThroughATalk) {
    listenBelow();
    driver->tapAt(100, 200);
    ASSERT_EQ(touchedAt.size(), 1u);
    EXPECT_NEAR(touchedAt[0].x, 100, 1);
    EXPECT_NEAR(touchedAt[0].y, 1136 - 200, 1);
    trace.clear();
    touchedAt.clear();

    const long start = driver->frame();
    EXPECT_TRUE(driver->tapThroughTalk([&] { return trace.size() == 3; }, 10, 4));
    EXPECT_EQ(trace.size(), 3u);
    for (const Vec2& p : touchedAt) {
        EXPECT_NEAR(p.x, 320, 1);
        EXPECT_NEAR(p.y, 568, 1);
    }
    EXPECT_EQ(driver->frame() - start, 3 * 4);

    trace.clear();
    EXPECT_FALSE(driver->tapThroughTalk([] { return false; }, 2, 1));
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(GameDriverInput, KeysArriveThroughThePlatformsKeyPath) {
    std::vector<std::string> keys;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode k, engine::Event*) {
        keys.push_back("pressed " + std::to_string(static_cast<int>(k)));
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode k, engine::Event*) {
        keys.push_back("released " + std::to_string(static_cast<int>(k)));
    };
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);

    const long start = driver->frame();
    driver->pressBack();
    driver->pressEscape();
    const std::string back = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK));
    const std::string escape = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_ESCAPE));
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed " + back, "released " + back, "pressed " + escape,
                                              "released " + escape}));
    EXPECT_EQ(driver->frame() - start, 4);
}

TEST_F(GameDriverInput, ATiltIsHeldForItsTimeThenTheDeviceLiesFlat) {
    std::vector<double> xs;
    auto* listener =
        engine::EventListenerAcceleration::create([&](engine::Acceleration* a, engine::Event*) { xs.push_back(a->x); });
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    engine::Device::setAccelerometerInterval(1.0f / 60.0f);
    engine::Device::setAccelerometerEnabled(true);

    driver->holdTilt(0.25, -0.5, -0.8, 0.5);
    ASSERT_EQ(xs.size(), 30u);
    for (double x : xs) EXPECT_DOUBLE_EQ(x, 0.25);
    driver->step();
    EXPECT_DOUBLE_EQ(xs.back(), 0.0);
}

}  // namespace
