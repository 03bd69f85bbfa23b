// The pop-up bases: every pop-up swallows the touches that reach it in
// drawing order, reports to its owner, stays alive while its handlers run,
// and leaves nothing behind when it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Names.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Macros.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/GameDriver.h"
#include "support/game/OwnerSceneTest.h"

namespace {

// Stands for the stage layer: records every report it gets.
class PopupOwner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(PopupOwner)
    void opened(engine::Node* popup) { calls.push_back("open:" + std::to_string(popup->getTag())); }
    void closed(engine::Node* popup) { calls.push_back("close:" + std::to_string(popup->getTag())); }
    void touched(engine::Node* popup) { calls.push_back("touch:" + std::to_string(popup->getTag())); }
    void item(engine::Ref* sender) {
        calls.push_back("item:" + std::to_string(static_cast<engine::Node*>(sender)->getTag()));
    }
    void anime(engine::Node* popup) { calls.push_back("anime:" + std::to_string(popup->getTag())); }
    // The form an observer callback takes. The sender is ignored, so the record carries no tag and
    // shows just that the news arrived.
    void heard(engine::Ref*) { calls.push_back("heard"); }
    // A handler that closes the pop-up that called it.
    void closeIt(engine::Node* popup) {
        // Written down before the removal, which may drop the last reference: nothing in this
        // handler touches the pop-up afterwards.
        calls.push_back("closeIt");
        popup->removeFromParentAndCleanup(true);
    }
    // Reports in the order they came, each a word and the sender's tag: a pop-up tagged 5 that
    // opens leaves "open:5". Tests compare the whole list, or its last entry, so a stray report
    // shows up as well as a missing one.
    std::vector<std::string> calls;
};

class TestPopup : public common::PopupBase {
public:
    // Adds nothing to the base, so a test sees the base's own behaviour. The height is counted
    // down from the top of the 1136-high screen: yFromTop 0 puts the node at y 1136.
    static TestPopup* create(int priority, float width, float height, float x, float yFromTop) {
        auto* popup = new TestPopup();
        popup->init(priority, width, height, x, yFromTop);
        popup->autorelease();
        return popup;
    }
};

// Counts the calls to the overridden hide, which shows whether the back button goes through the
// virtual method or past it.
class TestSubLayer : public common::subLayer {
public:
    static TestSubLayer* create() {
        auto* popup = new TestSubLayer();
        popup->init(-130);
        popup->autorelease();
        return popup;
    }
    void hide() override {
        // Counted before the base call, which takes the pop-up out of its parent; writing to the
        // member after that would rely on someone else still holding a reference.
        ++hides;
        common::subLayer::hide();
    }
    int hides = 0;
};

class TestRoom : public common::subLayerBase {
public:
    static TestRoom* create(const char* file) {
        // The path goes in through the constructor because initAsSubLayerBase takes no argument
        // and has to find it in the member already.
        auto* room = new TestRoom(file);
        if (!room->init(-130)) {
            // Not yet handed to the autorelease pool, so this function is still the sole owner and
            // deletes the object itself.
            delete room;
            return nullptr;
        }
        room->autorelease();
        return room;
    }
    bool initAsSubLayerBase() override { return readNodeGraphFromFile(_file); }

private:
    explicit TestRoom(const char* file) : _file(file) {}
    // Borrowed, not copied: the string must outlive the room, as the literals the tests pass do.
    const char* _file;
};

class TestCloseUp : public common::detailPopupBase {
public:
    static TestCloseUp* create(const char* file) {
        auto* closeUp = new TestCloseUp();
        if (!closeUp->initAsCCBFile(file, -131)) {
            delete closeUp;
            return nullptr;
        }
        closeUp->autorelease();
        return closeUp;
    }
    bool initAsDetail() override {
        // Keeps the root as it stood when this hook ran. Had the hook run before the file was
        // read, this would stay null and the close-up test would fail.
        rootWhenDetailRan = getPopupDetails();
        return true;
    }
    common::CCBPopupDetails* rootWhenDetailRan = nullptr;
};

class PopupBases : public testing_support::OwnerSceneTest<PopupOwner> {
protected:
    void SetUp() override {
        OwnerSceneTest::SetUp();
        // What lies below every pop-up: a listener that hears every touch
        // and a button.
        below = engine::EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowTouches;
            return true;
        };
        // Bound to the owner's place in the drawing order rather than to a fixed number, so a
        // pop-up drawn above it gets the touch first.
        driver->director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, owner);
        auto* button = engine::MenuItemSprite::create(engine::Node::create(), engine::Node::create(),
                                                      [this](engine::Ref*) { ++buttonTaps; });
        // Both pictures are empty nodes without a size, so the button would have no area to tap
        // without this.
        button->setContentSize(engine::Size(100, 100));
        button->setTag(77);
        auto* menu = engine::Menu::create(button);
        // The centre of the 640 by 1136 screen. There y is 568 whether counted from the bottom, as
        // nodes do, or from the top, as tapAt does.
        menu->setPosition(engine::Vec2(320, 568));
        owner->addChild(menu);
        driver->step();
    }

    // Tag and callbacks are set before show, since show is what sends the open report and that
    // report reads the tag. Returns the type it was given, so a test can go on using its own
    // subclass's members.
    template <class P>
    P* add(P* popup, int tag) {
        popup->setTag(tag);
        popup->setCallBackOpen(owner, &PopupOwner::opened);
        popup->setCallBackClose(owner, &PopupOwner::closed);
        popup->setCallBackTouch(owner, &PopupOwner::touched);
        scene->addChild(popup);
        popup->show();
        driver->step();
        return popup;
    }

    engine::EventListenerTouchOneByOne* below = nullptr;
    int belowTouches = 0;
    int buttonTaps = 0;
};

TEST_F(PopupBases, SwallowEveryTouchAnywhereOnTheScreenAndReportEachToTheOwner) {
    // A small pop-up in the top-left corner: it makes no hit test.
    auto* popup = add(TestPopup::create(-130, 100, 100, 0, 0), 5);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"open:5"}));
    EXPECT_FLOAT_EQ(popup->getPosition().y, 1136);

    driver->tapAt(320, 568);  // far outside the pop-up, on the button below
    driver->tapAt(600, 1100);
    EXPECT_EQ(belowTouches, 0);
    EXPECT_EQ(buttonTaps, 0);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"open:5", "touch:5", "touch:5"}));

    // Closing drops the scene's reference; this one keeps the pop-up alive for the getParent
    // check.
    popup->retain();
    popup->hide();
    driver->step();
    EXPECT_EQ(owner->calls.back(), "close:5");
    EXPECT_EQ(popup->getParent(), nullptr);
    popup->release();
    // The same tap that was swallowed above now reaches the button, so the closed pop-up has left
    // no listener behind.
    driver->tapAt(320, 568);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(PopupBases, TakeTouchesInDrawingOrderWhateverTheirPriority) {
    // By number alone, -400 would come before -130. The second pop-up is added later and drawn on
    // top, so it takes the tap, and the first hears nothing.
    add(TestPopup::create(-400, 640, 1136, 0, 0), 1);
    add(TestPopup::create(-130, 640, 1136, 0, 0), 2);
    driver->tapAt(100, 100);
    EXPECT_EQ(owner->calls.back(), "touch:2");
    EXPECT_EQ(std::count(owner->calls.begin(), owner->calls.end(), "touch:1"), 0);
}

TEST_F(PopupBases, AHiddenPopupLetsTouchesThrough) {
    auto* popup = add(TestPopup::create(-130, 640, 1136, 0, 0), 3);
    popup->setVisible(false);
    driver->tapAt(320, 568);
    EXPECT_EQ(buttonTaps, 1);
    popup->setVisible(true);
    driver->tapAt(320, 568);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(PopupBases, AHandlerMayRemoveThePopupThatCalledIt) {
    auto* popup = TestPopup::create(-130, 640, 1136, 0, 0);
    // Set up by hand instead of through add, which would install the recording touch handler and
    // put an "open" report in the list compared below.
    popup->setCallBackTouch(owner, &PopupOwner::closeIt);
    scene->addChild(popup);
    driver->step();
    driver->tapAt(10, 10);  // the touch handler frees the pop-up mid-touch
    driver->step();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"closeIt"}));
    driver->tapAt(320, 568);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(PopupBases, TheBackButtonSitsAtTheBottomCentreAndClosesThroughTheSubclassHide) {
    auto* popup = add(TestSubLayer::create(), 9);
    engine::Menu* back = popup->getBackButtonMenu();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getParent(), popup);
    EXPECT_FLOAT_EQ(back->getPosition().x, 320);
    EXPECT_FLOAT_EQ(back->getPosition().y, 50);

    // Hidden while a text is typed: the tap falls on the pop-up itself.
    popup->__setArrowVisible(false);
    // The button stands at y 50 from the bottom, and tapAt counts from the top, hence 1136 - 50 =
    // 1086.
    driver->tapAt(320, 1136 - 50);
    EXPECT_EQ(popup->hides, 0);
    popup->__setArrowVisible(true);

    popup->retain();
    driver->tapAt(320, 1136 - 50);
    EXPECT_EQ(popup->hides, 1);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(owner->calls.back(), "close:9");
    popup->release();
}

TEST_F(PopupBases, APopupNeverShownHasNoBackButton) {
    auto* popup = TestSubLayer::create();
    scene->addChild(popup);
    driver->step();
    // The menu exists from creation but is attached only by show.
    EXPECT_EQ(popup->getBackButtonMenu()->getParent(), nullptr);
}

TEST_F(PopupBases, ASubRoomPassesObjectTapsAndKeyframesToItsOwnerAndForgetsItsObserversOnExit) {
    // Set before the room is made, which is checked to carry this stage's number straight after.
    common::DataManager::getInstance()->setGamePlayStage(1);
    auto* room = TestRoom::create("CCB/Games/Location/Barn/sub001Stage01.ccbi");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->getSubLayer(), nullptr);
    EXPECT_EQ(room->getStageTag(), 1);
    EXPECT_FLOAT_EQ(room->getSubLayer()->getPosition().y, 1136);
    room->setCallBackItems(owner, &PopupOwner::item);
    room->setCallBackAnime(owner, &PopupOwner::anime);
    add(room, 40);
    room->addObserver(owner, engine::notificationSelector(&PopupOwner::heard), "test-room-news", nullptr);

    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Ziru));
    EXPECT_EQ(owner->calls.back(), "item:20");
    room->setItemsEnabled(false);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Bag));
    // Still the report from the tap before: with items off, the second tap adds neither an item
    // report nor a "touch:40", and the listener below hears nothing either.
    EXPECT_EQ(owner->calls.back(), "item:20");
    EXPECT_EQ(belowTouches, 0);

    // Called directly in place of a keyframe. The argument is the inner node, yet the report bears
    // 40, the room's own tag.
    room->__callBackAnime(room->getSubLayer());
    EXPECT_EQ(owner->calls.back(), "anime:40");

    engine::__NotificationCenter::getInstance()->postNotification("test-room-news");
    EXPECT_EQ(owner->calls.back(), "heard");
    room->hide();
    driver->step();
    // Drops the reports made so far, the room's closing among them, so that an empty list means
    // the second post reached nobody. The owner is still alive: it is the room's exit that ended
    // the observing.
    owner->calls.clear();
    engine::__NotificationCenter::getInstance()->postNotification("test-room-news");
    EXPECT_TRUE(owner->calls.empty());
}

TEST_F(PopupBases, ACloseUpSitsLowerOverAVeilAndRunsItsDetailAfterItsFile) {
    auto* closeUp = TestCloseUp::create("CCB/Games/Location/Barn/sub001Stage01Popup01.ccbi");
    ASSERT_NE(closeUp, nullptr);
    EXPECT_NE(closeUp->rootWhenDetailRan, nullptr);
    EXPECT_EQ(closeUp->rootWhenDetailRan, closeUp->getPopupDetails());
    // 150 lower than the room's root above: y 986 instead of 1136.
    EXPECT_FLOAT_EQ(closeUp->getPopupDetails()->getPosition().y, 1136 - 150);
    closeUp->setCallBackItems(owner, &PopupOwner::item);
    add(closeUp, 31);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Box));
    EXPECT_EQ(owner->calls.back(), "item:31");
    driver->tapAt(320, 1136 - 50);
    EXPECT_EQ(owner->calls.back(), "close:31");
}

TEST_F(PopupBases, ARoomWhoseFileCannotBeReadIsNotMade) {
    EXPECT_EQ(TestRoom::create("CCB/Games/Location/Barn/noSuchRoom.ccbi"), nullptr);
    EXPECT_EQ(TestCloseUp::create("CCB/Games/Location/Barn/noSuchCloseUp.ccbi"), nullptr);
    EXPECT_TRUE(driver->log().contains("noSuchRoom.ccbi could not be read"));
}

}  // namespace
