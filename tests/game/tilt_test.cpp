// Tilting the device: the tilt layer reports at most one direction a second
// from the last sample, sideways before top or under before back or front;
// the Barn's tilt close-ups turn those reports into the cart of stage 2 and
// the swinging picture of stage 7. Tilts go through the platform's
// accelerometer feed, held for more than the second the layer waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Views/CCBI/Location/Barn/BarnSubAccelerometerLayer.h"
#include "Classes/Views/Layer/Games/Accelerometer/accelerometer.h"
#include "Classes/Views/Layer/Games/GamePlayStage02Names.h"
#include "LocationFixture.h"
#include "engine/core/StringFormat.h"
#include "support/PngWriter.h"
#include "support/game/FindNode.h"

namespace {

using location_testing::LocationTest;
using Names = std::vector<std::string>;

constexpr double kHold = 1.1;  // one check of the layer falls inside

// Owns a tilt layer and writes down what it reports, axis by axis.
class TiltOwner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(TiltOwner)
    void x(bool positive) { events.push_back(positive ? "right" : "left"); }
    void y(bool positive) { events.push_back(positive ? "under" : "top"); }
    void z(bool positive) { events.push_back(positive ? "front" : "back"); }
    std::vector<std::string> events;
};

class TiltTest : public LocationTest {
protected:
    Accelerometer::accelerometer* addTiltLayer(TiltOwner* tiltOwner, bool handlers = true) {
        auto* layer = Accelerometer::accelerometer::create(tiltOwner);
        if (layer == nullptr) return nullptr;
        if (handlers) {
            layer->setCallBackX(&TiltOwner::x);
            layer->setCallBackY(&TiltOwner::y);
            layer->setCallBackZ(&TiltOwner::z);
        }
        tiltOwner->addChild(layer);
        return layer;
    }

    Barn::BarnSubAccelerometerLayer* openTilt(int stage) {
        playStage(stage);
        driver->events().clear();
        const std::string file =
            engine::formatString("CCB/Games/Location/Barn/sub001Stage%02dPopup%02d.ccbi", stage, stage == 2 ? 2 : 4);
        return open(Barn::BarnSubAccelerometerLayer::create(file.c_str(), stage == 2 ? -132 : -134), 11);
    }
};

TEST_F(TiltTest, EachCheckReportsTheFirstTiltedAxisFromHalfAGOn) {
    struct Case {
        double x, y, z;
        const char* event;  // nullptr: none
        const char* log;
    };
    const Case cases[] = {
        {0.0, 0.0, -0.4, nullptr, nullptr},  // flat, every component under half a g
        {0.49, -0.49, 0.3, nullptr, nullptr},
        {-0.6, -0.7, 0.0, "left", "Left->false"},  // the sideways tilt hides the top one
        {0.5, 0.0, 0.0, "right", "Right->true"},   // a half counts, away from zero
        {0.0, -0.5, 0.0, "top", "\b\b\bTop->false"},
        {0.2, 0.8, 0.0, "under", "Under->true"},
        {0.0, 0.0, -1.0, "back", "Back->false"},
        {0.0, 0.3, 0.9, "front", "Front->true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        // A fresh layer checks first a second after it enters: once within
        // the hold.
        auto* tiltOwner = TiltOwner::create();
        scene->addChild(tiltOwner);
        ASSERT_NE(addTiltLayer(tiltOwner), nullptr);
        driver->log().clear();
        driver->holdTilt(c.x, c.y, c.z, kHold);
        EXPECT_EQ(tiltOwner->events, c.event != nullptr ? Names{c.event} : Names{});
        if (c.log != nullptr) {
            EXPECT_EQ(driver->log().count(c.log), 1);
        }
        scene->removeChild(tiltOwner, true);
    }
}

TEST_F(TiltTest, ALongTiltReportsOncePerSecondAndAnAxisWithoutHandlerOnlyLogs) {
    auto* tiltOwner = TiltOwner::create();
    scene->addChild(tiltOwner);
    ASSERT_NE(addTiltLayer(tiltOwner), nullptr);
    driver->holdTilt(-0.9, 0, 0, 3.05);
    EXPECT_EQ(tiltOwner->events, (Names{"left", "left", "left"}));
    scene->removeChild(tiltOwner, true);

    auto* silent = TiltOwner::create();
    scene->addChild(silent);
    ASSERT_NE(addTiltLayer(silent, false), nullptr);
    driver->log().clear();
    driver->holdTilt(0.9, 0, 0, kHold);
    EXPECT_TRUE(silent->events.empty());
    EXPECT_EQ(driver->log().count("Right->true"), 1);
}

TEST_F(TiltTest, StageTwoAFreshCartAnswersOnlyTheFirstLeftTilt) {
    auto* cart = openTilt(2);
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(cart->getAccelerometer(), nullptr);
    auto* script = TiltOwner::create();  // told "right" (true) when the cart moved
    scene->addChild(script);
    cart->setCallBackMoved(script, &TiltOwner::x);

    // Its line says how to tilt here, where the arrow keys do it.
    const std::string line = testing_support::shownWords(cart->getPopupDetails());
    EXPECT_NE(line.find("Tilt"), std::string::npos) << line;
    EXPECT_NE(line.find("arrow key"), std::string::npos) << line;

    driver->holdTilt(0.8, 0, 0, kHold);   // right
    driver->holdTilt(0, -0.8, 0, kHold);  // top
    driver->holdTilt(0, 0.8, 0, kHold);   // under
    EXPECT_TRUE(ranOn(cart->getPopupDetails()).empty());
    EXPECT_TRUE(script->events.empty());

    driver->holdTilt(-0.8, 0, 0, kHold);  // left: the cart moves
    EXPECT_EQ(script->events, Names{"right"});
    EXPECT_TRUE(cart->isDone());
    EXPECT_TRUE(driver->log().contains("BarnSubAccelerometerLayer::__getAccelerometerX <-"));
    driver->holdTilt(0.8, 0, 0, kHold);
    driver->holdTilt(-0.8, 0, 0, kHold);
    driver->holdTilt(0, -0.8, 0, kHold);
    EXPECT_EQ(ranOn(cart->getPopupDetails()), (Names{"MoveNiguruma"}));
    EXPECT_EQ(script->events.size(), 1u);

    // The carrot shows once the cart has gone, and the line asks for no
    // more tilting; the script's name takes the carrot.
    driver->stepSeconds(1);
    EXPECT_EQ(testing_support::shownWords(cart->getPopupDetails()).find("Tilt"), std::string::npos);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage02Tag::BarnCarrot));
    EXPECT_EQ(owner->items.back(), 41);
    post({"S02NotGetNinzinGet"});
    driver->stepSeconds(0.5);
    EXPECT_EQ(driver->findMenuItem(41), nullptr);
    const testing_support::Pixels frame = driver->readScreen();
    testing_support::writePng(std::string(GAME_SCREENSHOT_DIR) + "/barn-stage02-tilt-cart.png", frame);
}

// The script reopens the close-up after the cart moved. With the carrot
// taken it restores it as done: tilts do nothing. Without, it shows the
// carrot lying there but leaves it not done: a left tilt moves the cart
// again and tells the script again.
TEST_F(TiltTest, StageTwoAReopenedCloseUpIsDoneOnlyOnceTheCarrotIsTaken) {
    auto* script = TiltOwner::create();
    scene->addChild(script);

    auto* taken = openTilt(2);
    ASSERT_NE(taken, nullptr);
    taken->setCallBackMoved(script, &TiltOwner::x);
    taken->__callGetNinzinAfterTimeline();
    taken->setDone(true);
    taken->setCarrotTaken(true);
    for (double x : {-0.8, 0.8, -0.8}) driver->holdTilt(x, 0, 0, kHold);
    EXPECT_EQ(ranOn(taken->getPopupDetails()), (Names{"GetNinzinAfter"}));
    EXPECT_TRUE(script->events.empty());
    EXPECT_EQ(testing_support::shownWords(taken->getPopupDetails()).find("Tilt"), std::string::npos);
    taken->hide();

    auto* lying = openTilt(2);
    ASSERT_NE(lying, nullptr);
    lying->setCallBackMoved(script, &TiltOwner::x);
    lying->__callNotGetNinzinTimeline();
    driver->holdTilt(-0.8, 0, 0, kHold);
    EXPECT_EQ(ranOn(lying->getPopupDetails()), (Names{"NotGetNinzin", "MoveNiguruma"}));
    EXPECT_EQ(script->events, Names{"right"});
}

TEST_F(TiltTest, StageSevenThePictureSwingsToASideOnlyAfterTheOther) {
    auto* picture = openTilt(7);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->getAccelerometer(), nullptr);
    driver->holdTilt(0, -0.8, 0, kHold);  // top before any sideways tilt: nothing
    for (double x : {0.8, 0.8, -0.8, -0.8, 0.8}) driver->holdTilt(x, 0, 0, kHold);
    EXPECT_EQ(ranOn(picture->getPopupDetails()),
              (Names{"RightAccelerometer", "LeftAccelerometer", "RightAccelerometer"}));

    // A top tilt after a sideways one puts it back, once.
    driver->events().clear();
    driver->holdTilt(0, -0.8, 0, kHold);
    driver->holdTilt(0, -0.8, 0, kHold);
    EXPECT_EQ(ranOn(picture->getPopupDetails()), (Names{"Default Timeline"}));
    EXPECT_TRUE(driver->log().contains("BarnSubAccelerometerLayer::__getAccelerometerX --------->"));
    // Stage 2's name does not reach the stage-7 close-up.
    post({"S02NotGetNinzinGet"});
    EXPECT_EQ(ranOn(picture->getPopupDetails()), (Names{"Default Timeline"}));
}

TEST_F(TiltTest, OtherStagesTiltNothingAndAMissingFileMakesNoCloseUp) {
    playStage(4);
    auto* closeUp =
        open(Barn::BarnSubAccelerometerLayer::create("CCB/Games/Location/Barn/sub001Stage02Popup02.ccbi", -132), 11);
    ASSERT_NE(closeUp, nullptr);
    EXPECT_EQ(closeUp->getAccelerometer(), nullptr);
    driver->holdTilt(-0.8, 0, 0, kHold);
    EXPECT_TRUE(ranOn(closeUp->getPopupDetails()).empty());
    EXPECT_EQ(Barn::BarnSubAccelerometerLayer::create(nullptr, -132), nullptr);
    EXPECT_EQ(Barn::BarnSubAccelerometerLayer::create("CCB/Games/Location/Barn/noSuchPopup.ccbi", -132), nullptr);
}

// A layer whose owner is of another class than its handlers' refuses them.
TEST_F(TiltTest, AHandlerOfAnotherClassThanTheOwnerIsRefused) {
    auto* layer = Accelerometer::accelerometer::create(owner);
    ASSERT_NE(layer, nullptr);
    layer->setCallBackX(&TiltOwner::x);
    scene->addChild(layer);
    driver->holdTilt(-0.9, 0, 0, kHold);
    EXPECT_TRUE(driver->log().contains("accelerometer: the owner cannot take this handler; it is left out"));
    EXPECT_TRUE(driver->log().contains("Left->false"));
}

}  // namespace
