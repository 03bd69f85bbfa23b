// The item close-up and the mouse profile, driven through real taps: the
// picture per item, the box's opening gating taps and picture changes, the
// description typed in the dialogue box, and the ways a close-up closes.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/CCBThumbnail.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "TalkFixture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace {

using talk_fixture::TalkOwner;
using testing_support::shownWords;
using Thumbnail::ThumbnailLayer;

constexpr int kPictureTag = 1;  // the picture's menu item in the box
// Passed to addChild both as its second argument and as the tag. Tests later ask the owner for
// this tag, and a null answer means the close-up has detached itself.
constexpr int kCloseUpTag = 31;

// Fixture for both kinds of close-up. The callbacks wired in add() leave "open" and "close" in
// owner->heard, so a test can check which of them came and in what order.
class ItemCloseUp : public talk_fixture::OwnerTest {
protected:
    // A template so that the caller gets its concrete type back. Call it before showWithText: a
    // close-up can report "open" or "close" during that call, and the callbacks must already be
    // set.
    template <class CloseUp>
    CloseUp* add(CloseUp* closeUp) {
        // Null is passed on, so the caller's ASSERT_NE reports a failed create.
        if (closeUp == nullptr) return nullptr;
        owner->addChild(closeUp, kCloseUpTag, kCloseUpTag);
        closeUp->setCallBackOpen(owner, &TalkOwner::opened);
        closeUp->setCallBackClose(owner, &TalkOwner::closed);
        return closeUp;
    }
    // The picture in the box, or null.
    static engine::Sprite* picture(Thumbnail::ThumbnailPopup* closeUp) {
        engine::Sprite* frame = closeUp->getBox()->item01;
        // Exactly one child is required: an empty frame gives null, and so does a frame where a
        // new picture was put beside the old one.
        if (frame == nullptr || frame->getChildrenCount() != 1) return nullptr;
        return dynamic_cast<engine::Sprite*>(frame->getChildren().at(0));
    }
    // Searches the veil's direct children by type. Null means no text is up, which the tests also
    // use as the stop condition of tapThroughTalk.
    static Typewriter::TypewriterLayer* textBox(Thumbnail::ThumbnailPopup* closeUp) {
        for (engine::Node* child : closeUp->getVeil()->getChildren()) {
            if (auto* box = dynamic_cast<Typewriter::TypewriterLayer*>(child)) return box;
        }
        return nullptr;
    }
    bool waitUntilOpen(Thumbnail::ThumbnailPopup* closeUp) {
        return driver->stepUntil([closeUp] { return closeUp->isBoxShown(); }, 60);
    }
};

TEST_F(ItemCloseUp, EachItemHasAPictureOfItsOwnTheClosetKeyToo) {
    struct Case {
        int item;
        const char* file;
    };
    // File numbers run one behind item numbers: item 16 shows item15.png. The rows cover both ends
    // of the range, 1 and 20, and numbers outside it, which give an empty name.
    const Case cases[] = {{1, "Image/Games/ThumbnailDetail/item00.png"},
                          {15, "Image/Games/ThumbnailDetail/item14.png"},
                          {16, "Image/Games/ThumbnailDetail/item15.png"},
                          {17, "Image/Games/ThumbnailDetail/item16.png"},
                          {19, "Image/Games/ThumbnailDetail/item18.png"},
                          {20, "Image/Games/ThumbnailDetail/item19.png"},
                          {0, ""},
                          {21, ""},
                          {-5, ""}};
    for (const Case& one : cases) {
        EXPECT_EQ(ThumbnailLayer::__getItemThumbnailName(one.item), one.file) << "item " << one.item;
    }

    // The two keys look different in the bar, so their close-ups do too.
    ThumbnailLayer* padlockKey = add(ThumbnailLayer::create(16));
    // Both close-ups sit on the owner under the same tag, so this test reaches them through their
    // pointers and not by tag.
    ThumbnailLayer* closetKey = add(ThumbnailLayer::create(20));
    ASSERT_NE(padlockKey, nullptr);
    ASSERT_NE(closetKey, nullptr);
    ASSERT_NE(picture(padlockKey), nullptr);
    ASSERT_NE(picture(closetKey), nullptr);
    EXPECT_NE(picture(closetKey)->getTexture(), picture(padlockKey)->getTexture());
    EXPECT_TRUE(picture(closetKey)->isVisible());
}

TEST_F(ItemCloseUp, ThePictureCountsOnlyOnceTheBoxIsOpenAndTypesTheCurrentItem) {
    ThumbnailLayer* closeUp = add(ThumbnailLayer::create(2));
    ASSERT_NE(closeUp, nullptr);
    engine::Sprite* first = picture(closeUp);
    ASSERT_NE(first, nullptr);
    closeUp->showWithText("", "");
    // "open" is heard as soon as showWithText returns, before the box is ready for taps. Tests
    // that need the picture to react therefore call waitUntilOpen as well.
    EXPECT_EQ(owner->heard, std::vector<std::string>{"open"});

    // Before "callbackShowBox": a tap does nothing, a new item keeps the
    // old picture but is remembered.
    ASSERT_TRUE(driver->tapTag(kPictureTag));
    EXPECT_EQ(textBox(closeUp), nullptr);
    EXPECT_FALSE(driver->log().contains("itemEvents Name"));
    closeUp->setKeyItem(5);
    EXPECT_EQ(picture(closeUp), first);
    EXPECT_EQ(closeUp->getItemTag(), 5);

    ASSERT_TRUE(waitUntilOpen(closeUp));
    ASSERT_TRUE(driver->tapTag(kPictureTag));
    Typewriter::TypewriterLayer* text = textBox(closeUp);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getTag(), Thumbnail::ThumbnailPopup::kTextBoxTag);
    // The close-up was created for item 2 and switched to 5 while still opening, so the name typed
    // here proves that the remembered item is used, not the first one.
    EXPECT_TRUE(driver->log().contains("itemEvents Name[sThumbnail05]"));
    EXPECT_FALSE(closeUp->getBackButtonMenu()->isVisible());
    // The back button stays hidden while the text is up and has to return once the last tap has
    // removed the text box.
    ASSERT_TRUE(driver->tapThroughTalk([&] { return textBox(closeUp) == nullptr; }));
    EXPECT_TRUE(closeUp->getBackButtonMenu()->isVisible());

    // Open, the picture changes; each tap types the text again.
    closeUp->setKeyItem(16);
    EXPECT_NE(picture(closeUp), first);
    ASSERT_TRUE(driver->tapTag(kPictureTag));
    EXPECT_NE(textBox(closeUp), nullptr);
    // The item differs from the earlier tap's, so the sThumbnail05 line already in the log cannot
    // satisfy this check.
    EXPECT_TRUE(driver->log().contains("itemEvents Name[sThumbnail16]"));
}

TEST_F(ItemCloseUp, ATextGivenAtShowIsTypedAtOnce) {
    ThumbnailLayer* closeUp = add(ThumbnailLayer::create(1));
    ASSERT_NE(closeUp, nullptr);
    closeUp->showWithText("Common/KeyItemText.plist", "sThumbnail01");
    // Nothing is stepped or tapped after showWithText, so the text box must have been created
    // inside that call.
    ASSERT_NE(textBox(closeUp), nullptr);
    EXPECT_FALSE(closeUp->getBackButtonMenu()->isVisible());
}

TEST_F(ItemCloseUp, AnItemWithoutAPictureClosesItselfWithoutAddingOne) {
    for (int item : {0, 21, -1}) {
        SCOPED_TRACE(item);
        // The owner is shared by all passes; without clearing, the second pass would compare
        // against two "close" entries.
        owner->heard.clear();
        ThumbnailLayer* closeUp = ThumbnailLayer::create(item);
        ASSERT_NE(closeUp, nullptr);
        EXPECT_EQ(closeUp->getBox()->item01->getChildrenCount(), 0u);
        add(closeUp);
        closeUp->showWithText("", "");
        // Only "close" is heard, with no "open" before it. The close-up has left the owner by now,
        // so the checks go through the owner and no longer use closeUp.
        EXPECT_EQ(owner->heard, std::vector<std::string>{"close"});
        EXPECT_EQ(owner->getChildByTag(kCloseUpTag), nullptr);
    }

    // An open close-up asked for such an item closes at once.
    owner->heard.clear();
    ThumbnailLayer* open = add(ThumbnailLayer::create(3));
    open->showWithText("", "");
    ASSERT_TRUE(waitUntilOpen(open));
    // Item 25 lies past the last picture, 20. Waiting for the box first matters, because before
    // that setKeyItem only remembers the number and keeps the old picture.
    open->setKeyItem(25);
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(owner->getChildByTag(kCloseUpTag), nullptr);
}

TEST_F(ItemCloseUp, TheBackButtonAndTheClosingTimelineBothCloseIt) {
    ThumbnailLayer* byButton = add(ThumbnailLayer::create(4));
    ASSERT_NE(byButton, nullptr);
    byButton->showWithText("", "");
    auto* button = dynamic_cast<engine::MenuItem*>(byButton->getBackButtonMenu()->getChildren().at(0));
    ASSERT_NE(button, nullptr);
    const engine::Vec2 at = driver->framePointOf(button);
    // There is no waitUntilOpen before this tap: unlike the picture, the back button has to work
    // while the box is still opening.
    driver->tapAt(at.x, at.y);
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(owner->getChildByTag(kCloseUpTag), nullptr);

    owner->heard.clear();
    ThumbnailLayer* byTimeline = add(ThumbnailLayer::create(4));
    byTimeline->showWithText("", "");
    ASSERT_TRUE(waitUntilOpen(byTimeline));
    ASSERT_TRUE(byTimeline->getBox()->runTimeline("closeBox"));
    // Closing through the timeline takes effect only when the animation reaches its callback, so
    // frames are stepped until the owner has lost the child.
    ASSERT_TRUE(driver->stepUntil([&] { return owner->getChildByTag(kCloseUpTag) == nullptr; }, 60));
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(driver->log().contains("ThumbnailLayer::__callbackClose"));
}

TEST_F(ItemCloseUp, AMouseProfileShowsItsFrameAndTypesTheStagesText) {
    Thumbnail::nezumiLayer* profile = add(Thumbnail::nezumiLayer::create(3));
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(picture(profile), nullptr);
    EXPECT_TRUE(picture(profile)->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("nezumi_prof_no3_e.png")));
    profile->showWithText("Common/KeyItemText.plist", "GetNezumi01");
    Typewriter::TypewriterLayer* text = textBox(profile);
    ASSERT_NE(text, nullptr);
    // The stage's text is cleared first, so that a text box found after the later picture tap
    // could only come from that tap.
    ASSERT_TRUE(driver->tapThroughTalk([&] { return textBox(profile) == nullptr; }));
    ASSERT_TRUE(waitUntilOpen(profile));
    // Its picture is only looked at: nothing on it asks for a tap, as an
    // item's close-up does, and a tap types nothing.
    ThumbnailLayer* item = add(ThumbnailLayer::create(2));
    ASSERT_NE(item, nullptr);
    EXPECT_NE(shownWords(item->getBox()).find("Tap the picture"), std::string::npos);
    EXPECT_EQ(shownWords(profile->getBox()).find("Tap"), std::string::npos) << shownWords(profile->getBox());
    // The item's close-up has a menu item tagged kPictureTag too. It is removed so that the tap
    // below lands on the profile's picture.
    owner->removeChild(item);
    ASSERT_TRUE(driver->tapTag(kPictureTag));
    // This log line shows that the tap did reach the menu item, so the missing text box below is
    // not just the result of a missed tap.
    EXPECT_TRUE(driver->log().contains("__menuSelector:: non _handler"));
    EXPECT_EQ(textBox(profile), nullptr);

    // A number the sheet has no frame for leaves the box empty.
    Thumbnail::nezumiLayer* unknown = Thumbnail::nezumiLayer::create(99);
    // create succeeds even for an unknown number; only the picture is missing, and picture() then
    // returns null because the frame has no child.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(picture(unknown), nullptr);
    EXPECT_TRUE(driver->log().contains("the sheet has no nezumi_prof_no99_e.png"));
}

}  // namespace
