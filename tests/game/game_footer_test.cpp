// The footer's arrows, tapped through the real touch path: the footsteps
// sound on every tap, the owner's handler for each side, no debouncing, and
// the beckoning timeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "PlayBarsFixture.h"
#include "engine/widgets/MenuItem.h"

namespace {

using common::GameFooter;
using Calls = std::vector<std::string>;

// Puts a footer with the owner's two side handlers into the fixture's scene, taps its arrows by
// tag and compares the owner's call list with the number of footsteps effects recorded. A test
// calls addFooter first and show before it taps. The two results are checked apart because the
// sound does not depend on a handler being set.
class GameFooterTest : public bars_testing::PlayBarsTest {
protected:
    GameFooter* addFooter() {
        footer = GameFooter::create(owner);
        // The null goes back to the caller, whose ASSERT_NE ends the test before the footer is
        // used.
        if (footer == nullptr) return nullptr;
        footer->setCallBackLeft(common::SenderHandler(owner, &bars_testing::BarOwner::onLeft));
        footer->setCallBackRight(common::SenderHandler(owner, &bars_testing::BarOwner::onRight));
        scene->addChild(footer);
        return footer;
    }
    int footsteps() const { return effectCount(GameFooter::kFootstepsSound); }

    GameFooter* footer = nullptr;
};

TEST_F(GameFooterTest, EachArrowCallsItsSideWithTheFootsteps) {
    ASSERT_NE(addFooter(), nullptr);
    EXPECT_EQ(footer->getPosition(), engine::Vec2(0, 10));
    show();

    ASSERT_TRUE(driver->tapTag(GameFooter::kLeftTag));
    driver->step();
    ASSERT_TRUE(driver->tapTag(GameFooter::kRightTag));
    driver->step();
    EXPECT_EQ(owner->calls, (Calls{"left 1", "right 2"}));
    EXPECT_EQ(footsteps(), 2);
    EXPECT_TRUE(driver->log().contains("GameFooter::__itemEvents tag[2]"));
}

TEST_F(GameFooterTest, TwoQuickTapsAreTwoCalls) {
    ASSERT_NE(addFooter(), nullptr);
    show();
    ASSERT_TRUE(driver->tapTag(GameFooter::kRightTag));
    // No step of the test's own lies between the two taps, so a footer that ignored a quick repeat
    // would give one call here.
    ASSERT_TRUE(driver->tapTag(GameFooter::kRightTag));
    driver->step();
    EXPECT_EQ(owner->calls, (Calls{"right 2", "right 2"}));
    EXPECT_EQ(footsteps(), 2);
}

TEST_F(GameFooterTest, WithoutHandlersTheArrowsOnlySound) {
    ASSERT_NE(addFooter(), nullptr);
    // An empty handler replaces the one addFooter set.
    footer->setCallBackLeft({});
    footer->setCallBackRight({});
    show();
    ASSERT_TRUE(driver->tapTag(GameFooter::kLeftTag));
    ASSERT_TRUE(driver->tapTag(GameFooter::kRightTag));
    driver->step();
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(footsteps(), 2);

    footer->setTapsEnabled(false);
    // The arrow is still found and tapped, so tapTag returns true; it is the footer that ignores
    // the tap, and the count stays at 2.
    ASSERT_TRUE(driver->tapTag(GameFooter::kLeftTag));
    driver->step();
    EXPECT_EQ(footsteps(), 2);
}

TEST_F(GameFooterTest, PageLinkRunsTheBeckoningTimeline) {
    ASSERT_NE(addFooter(), nullptr);
    show();
    // Read before the timeline starts, as the later check only asks that the arrow has moved from
    // here.
    const engine::Vec2 before = footer->getRoot()->item001->getPosition();
    footer->startPageLink();
    EXPECT_TRUE(driver->events().ran("pageLink"));
    driver->stepSeconds(0.3);
    EXPECT_NE(footer->getRoot()->item001->getPosition(), before);
    // The arrows still take taps while they move.
    ASSERT_TRUE(driver->tapTag(GameFooter::kLeftTag));
    driver->step();
    EXPECT_EQ(owner->calls, Calls{"left 1"});
}

}  // namespace
