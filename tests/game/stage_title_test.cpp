// The stage title and the new-location notice: full-screen pop-ups that
// close themselves when their timeline ends, telling their owner first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "engine/core/Macros.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/game/GameDriver.h"
#include "support/game/OwnerSceneTest.h"

namespace {

// Checks how the stage title and the new-location notice pick their content, report their end and
// leave the scene. TitleOwner plays the owner: its ended() is the callback both pop-ups are given,
// and it records what it is called with. A test creates a pop-up, adds it to the scene and steps
// frames until a call is recorded. One more frame must then see the pop-up gone, while a pop-up
// that reports no end must still be in the scene.
class TitleOwner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(TitleOwner)
    void ended(engine::Node* node) {
        ends.push_back(node);
        // The tag is copied during the call, so a test can check it without touching the node,
        // which may be gone by then.
        endTags.push_back(node->getTag());
    }
    std::vector<engine::Node*> ends;
    std::vector<int> endTags;
};

using TimedPopups = testing_support::OwnerSceneTest<TitleOwner>;

// Frames may share one texture, so the rectangle has to match as well. A null or hidden sprite and
// an unknown frame name all give false.
bool showsFrame(engine::Sprite* sprite, const std::string& frameName) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    return sprite != nullptr && frame != nullptr && sprite->isVisible() &&
           sprite->getTexture() == frame->getTexture() && sprite->getTextureRect().equals(frame->getRect());
}

TEST_F(TimedPopups, TheStageTitleShowsThePictureOfTheStageInPlayAndStageOneForAnyOtherValue) {
    // The values 0 and 8 lie just outside the stages 1 to 7. They fall back to gametitle01.png,
    // which is a different name from stage 1's own gametitle1.png.
    const std::vector<std::pair<int, std::string>> cases = {{1, "gametitle1.png"},
                                                            {3, "gametitle3.png"},
                                                            {7, "gametitle7.png"},
                                                            {0, "gametitle01.png"},
                                                            {8, "gametitle01.png"}};
    for (const auto& [stage, frame] : cases) {
        SCOPED_TRACE(stage);
        common::DataManager::getInstance()->setGamePlayStage(stage);
        auto* title = common::StageTitle::create(common::NodeHandler(owner, &TitleOwner::ended));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(showsFrame(title->getRoot()->stageTitleImage, frame));
        EXPECT_TRUE(driver->log().contains("imageOffName[" + frame + "]"));
        // Through the scene and out with cleanup: a title that never runs
        // keeps its timeline's actions, and with them itself, alive.
        scene->addChild(title);
        title->removeFromParentAndCleanup(true);
    }
}

TEST_F(TimedPopups, TheFirstTimelineToEndTellsTheOwnerAndClosesTheTitle) {
    common::DataManager::getInstance()->setGamePlayStage(2);
    auto* title = common::StageTitle::create(common::NodeHandler(owner, &TitleOwner::ended));
    ASSERT_NE(title, nullptr);
    scene->addChild(title);
    engine::Node* root = title->getRoot();
    // No frame has been stepped yet: adding the title to the scene is enough to start its
    // timeline.
    EXPECT_TRUE(driver->events().ran("titleStartAnime"));
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->ends.empty(); }, 4 * 60));
    // The owner is handed the title's root node, not the title itself, and is told only once.
    EXPECT_EQ(owner->ends, (std::vector<engine::Node*>{root}));
    // The title may still be in the scene while the owner is being told; it has to be gone one
    // frame later.
    driver->step();
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(TimedPopups, WithoutAnEndHandlerTheTitleStaysAndKeepsSwallowingTouches) {
    // An empty handler: the timeline still ends, as the log line below shows, but the title does
    // not close itself.
    auto* title = common::StageTitle::create(common::NodeHandler());
    ASSERT_NE(title, nullptr);
    scene->addChild(title);
    driver->stepSeconds(4);
    EXPECT_EQ(title->getParent(), scene);
    EXPECT_TRUE(driver->log().contains("StageTitle::completedAnimationSequenceNamed non _handler"));
    // Emptied so that the touch found below can only come from the tap that follows.
    driver->log().clear();
    driver->tapAt(320, 568);
    EXPECT_TRUE(driver->log().contains("PopupBase::onTouchBegan"));
}

TEST_F(TimedPopups, TheNewLocationNoticeAnnouncesItsLocationThenHandsItselfToTheOwner) {
    // The location number becomes the notice's tag, which is how the owner learns what was
    // announced: ended() records 2.
    auto* notice = common::NewLocationLayer::create(2);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getTag(), 2);
    notice->setCallBackEnd(owner, &TitleOwner::ended);
    scene->addChild(notice, 301);
    driver->step();
    EXPECT_TRUE(driver->events().ran("NewPhantomForest"));
    // The limit is 600 frames; the wait stops as soon as the owner has been told, and fails if
    // that never happens.
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->ends.empty(); }, 10 * 60));
    EXPECT_EQ(owner->endTags, (std::vector<int>{2}));
    driver->step();
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(TimedPopups, ANoticeForTheBarnPlaysNothingAndStays) {
    // Location 1 has no timeline to play, so nothing ends and the callback, though set, is not
    // called. The notice then stays until something else removes it.
    auto* notice = common::NewLocationLayer::create(1);
    ASSERT_NE(notice, nullptr);
    notice->setCallBackEnd(owner, &TitleOwner::ended);
    scene->addChild(notice, 301);
    driver->stepSeconds(5);
    EXPECT_TRUE(owner->ends.empty());
    EXPECT_EQ(notice->getParent(), scene);
}

}  // namespace
