// Stage 1 played as a player would, through real taps: the title, every
// talk line, the bag, the box and its quorvane, the character, the mouse,
// and on to the stage-clear scene and the next stage.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Layer.h"
#include "GameTestNames.h"
#include "engine/core/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using GamePlay::Stage01Tag;
using testing_support::kSeconds;

using testing_support::findNode;

class StageOne : public testing_support::StagePlaythrough<GamePlay::GamePlayStage01Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(1);
    }
};

TEST_F(StageOne, PlayedThroughToTheNextStage) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds))
        << "the stage title never ended";
    // The first talk over the room, under the header (the footer's arrows
    // are hidden while a talk runs), pictured for a person to look at.
    EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage1-first-talk"); }), 0);  // "t001"

    // The bag: its close-up types its text, then its back button closes it.
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Bag));
    EXPECT_GT(finishTalk(), 0);
    tapBack();
    EXPECT_EQ(findNode<Thumbnail::ThumbnailLayer>(driver->runningScene()), nullptr);

    // The character wants both things first.
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Ziru));
    EXPECT_GT(finishTalk(), 0);  // "BarnZiru01"
    EXPECT_EQ(stage->getStep(), 1);

    // The box close-up: the lid, then the quorvane.
    ASSERT_TRUE(driver->tapTag(Stage01Tag::BoxCloseUp));
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Box));
    driver->stepSeconds(2.0);
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Box));
    EXPECT_GT(finishTalk(), 0);
    tapBack();  // the item close-up
    tapBack();  // the box close-up
    EXPECT_EQ(stage->getChildByTag(11), nullptr);

    ASSERT_TRUE(driver->tapTag(Stage01Tag::Ziru));
    EXPECT_GT(finishTalk(), 0);  // "t002"
    EXPECT_EQ(stage->getStep(), 4);
    driver->stepSeconds(2.0);

    ASSERT_TRUE(driver->tapTag(Stage01Tag::Mouse));
    EXPECT_GT(finishTalk(), 0);  // its profile's text
    tapBack();
    EXPECT_EQ(stage->getStep(), 7);
    EXPECT_GT(finishTalk(), 0);  // "t003"

    // The black that closes the stage: the loader decodes the stage-clear
    // scene's pictures meanwhile (held here until it has, however slow the
    // machine), and building that scene as the black ends decodes none on
    // the main thread.
    EXPECT_TRUE(saved("GameCollection1OpenKey"));
    engine::TextureCache* textures = driver->director()->getTextureCache();
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    const int decodedBefore = textures->getMainThreadDecodes();
    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the stage-clear scene's set-up";
    EXPECT_TRUE(saved("GameStage1OpenKey"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1), 2);

    // The stage-clear scene opens the next stage when its timeline ends.
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage2OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(common::DataManager::getInstance()->getGamePlayStage(), 2);
    expectNoErrorLogged();
}

TEST_F(StageOne, TheMouseWaitsForBothThingsToBeHandedOver) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds));
    finishTalk();
    driver->tapTag(Stage01Tag::Mouse);
    driver->stepSeconds(1.0);
    EXPECT_EQ(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
    EXPECT_FALSE(saved("GameCollection1OpenKey"));
}

// The stall draws its box open from the moment the lid is, whatever is
// taken after: the bag's timeline does not shut it again.
TEST_F(StageOne, TheStallsBoxStaysOpenOnceItsLidIs) {
    const std::string openBox = "Image/Generated/Games/Location/Barn/sub001Stage01/boxOpen.png";
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds));
    finishTalk();
    EXPECT_FALSE(showsPicture(openBox));
    ASSERT_TRUE(driver->tapTag(Stage01Tag::BoxCloseUp));
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Box));  // the lid
    driver->stepSeconds(1.0);
    tapBack();  // the box
    driver->stepSeconds(0.5);
    EXPECT_TRUE(showsPicture(openBox));
    ASSERT_TRUE(driver->tapTag(Stage01Tag::Bag));  // the bag
    EXPECT_GT(finishTalk(), 0);
    tapBack();
    driver->stepSeconds(0.5);
    EXPECT_TRUE(showsPicture(openBox));
}

// A talk takes every tap but the header's buttons': Home's back-to-title
// box and Hint's hint box open over the talk, which is where it was when
// they close. With taps off Home is off, and a tap there is the talk's like
// any other; Hint is never off.
TEST_F(StageOne, HomeAndHintDuringATalkOpenTheirBoxesOverIt) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds))
        << "the stage title never ended";
    Typewriter::TypewriterLayer* box = talk();  // "t001", five lines
    ASSERT_NE(box, nullptr);
    const engine::RefPtr keep(box);
    const auto lineUp = [&](int line) {
        return driver->stepUntil([&] { return box->getLineNumber() > line && box->isTapEnabled(); }, 3 * kSeconds);
    };
    const auto tapHeader = [&](engine::Node* button) {
        const engine::Vec2 at = driver->framePointOf(button);
        driver->tapAt(at.x, at.y);
        driver->step(2);
    };
    const auto tapHome = [&] { tapHeader(stage->getHeader()->getRoot()->item009); };
    const auto tapHint = [&] { tapHeader(stage->getHeader()->getRoot()->item008); };
    const auto backToTitle = [&] { return findNode<GamePlay::BackTopBox>(stage); };
    const auto hint = [&] { return findNode<Hint::sHintLayer>(stage); };

    ASSERT_TRUE(lineUp(1));
    tapHome();
    ASSERT_NE(backToTitle(), nullptr) << "Home went to the talk";
    EXPECT_EQ(box->getLineNumber(), 2) << "the talk moved on under the box";
    ASSERT_TRUE(tapUnder(backToTitle(), 2));  // no
    EXPECT_EQ(backToTitle(), nullptr);
    EXPECT_EQ(box->getLineNumber(), 2);

    tapHint();
    ASSERT_NE(hint(), nullptr) << "Hint went to the talk";
    EXPECT_EQ(box->getLineNumber(), 2) << "the talk moved on under the hint";
    driver->pressBack();  // closes the hint as its button does
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(box->getLineNumber(), 2);

    stage->setTouchFlag(false);
    tapHome();
    EXPECT_EQ(backToTitle(), nullptr);
    EXPECT_TRUE(lineUp(2)) << "with Home off, the tap is the talk's";
    tapHint();
    EXPECT_NE(hint(), nullptr);
    EXPECT_EQ(box->getLineNumber(), 3);
}

}  // namespace
