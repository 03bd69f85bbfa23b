// The item header bar, driven by taps through the real touch path: the
// select, open and clear cycle against the save data, empty columns, the
// hint and home buttons, filling and emptying columns, and what the bar does
// when its scene file is damaged or the owner takes it away mid-tap.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "GameTestNames.h"
#include "PlayBarsFixture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"

namespace {

using common::DataManager;
using common::GameHeader;
using Calls = std::vector<std::string>;

using testing_support::kButtonSound;
using testing_support::kEmpty;
using testing_support::tapHeaderColumn;

// Drives a header bar with five item columns by taps and direct calls, then compares three views
// of the same state: the item numbers and selection flags in DataManager, the pictures the columns
// show, and the calls the owner received. addHeader writes the save data first, then creates the
// bar, connects the owner's handlers and refreshes the icons; tests that tap call show afterwards.
// Tests that damage a file replace it before addHeader, since the bar reads it while being built.
class GameHeaderTest : public bars_testing::PlayBarsTest {
protected:
    // A header over the saved columns, with every handler going to the owner.
    GameHeader* addHeader(std::vector<int> columns = {}) {
        // Columns count from 1 and the vector from 0. Only the columns given are written: {3, 7}
        // sets columns 1 and 2 and leaves 3 to 5 as the save has them.
        for (int column = 1; column <= static_cast<int>(columns.size()); ++column) {
            DataManager::getInstance()->setKeyTag(column, columns[column - 1]);
        }
        header = GameHeader::create(owner);
        if (header == nullptr) return nullptr;
        header->setCallBackItemTouch(common::SenderHandler(owner, &bars_testing::BarOwner::onItem));
        header->setCallBackHome(common::NodeHandler(owner, &bars_testing::BarOwner::onHome));
        header->setCallBackHint(common::NodeHandler(owner, &bars_testing::BarOwner::onHint));
        header->setCallBackItemPopup(common::NodeHandler(owner, &bars_testing::BarOwner::onPopup));
        // The stage layer puts the bar at the top of the screen.
        header->setPosition(0, testing_support::GameDriver::kFrameHeight - 100);
        scene->addChild(header);
        header->updateItemIcons();
        return header;
    }

    // A column's children are its pictures in a fixed order, normal at 0 and selected at 1. The
    // cast gives null if the child there is not a sprite.
    engine::Sprite* picture(int column, int index) const {
        engine::Node* item = header->getRoot()->items->getChildByTag(column);
        return dynamic_cast<engine::Sprite*>(item->getChildren().at(index));
    }
    engine::Sprite* normalPicture(int column) const { return picture(column, 0); }
    engine::Sprite* selectedPicture(int column) const { return picture(column, 1); }

    // The selection as saved, in contrast to selectedShown, which reads it from the pictures;
    // tests compare both so that the two cannot drift apart.
    std::vector<bool> toggles() const {
        std::vector<bool> flags;
        for (int column = 1; column <= 5; ++column)
            flags.push_back(DataManager::getInstance()->getToggleKeyFlag(column));
        return flags;
    }
    std::vector<int> keyItems() const {
        std::vector<int> items;
        for (int column = 1; column <= 5; ++column) items.push_back(DataManager::getInstance()->getKeyTag(column));
        return items;
    }
    std::vector<bool> selectedShown() const {
        std::vector<bool> shown;
        for (int column = 1; column <= 5; ++column) shown.push_back(selectedPicture(column)->isVisible());
        return shown;
    }

    static bool showsFrame(engine::Sprite* sprite, const std::string& frame) {
        return sprite->isFrameDisplayed(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }
    // Compares texture pointers, which works because the cache hands out the same texture for a
    // path it already holds.
    static bool showsBlank(engine::Sprite* sprite) {
        return sprite->getTexture() == engine::Director::getInstance()->getTextureCache()->addImage("Image/spacer.png");
    }

    // Expects exactly two calls and two sounds, so it must run before any other tap of the test. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void tapHintAndHomeExpectingTheOwnerCalled() {
        ASSERT_TRUE(driver->tapTag(GameHeader::kHintTag));
        ASSERT_TRUE(driver->tapTag(GameHeader::kHomeTag));
        driver->step();
        EXPECT_EQ(owner->calls, (Calls{"hint", "home"}));
        EXPECT_EQ(effectCount(kButtonSound), 2);
    }

    static std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

    GameHeader* header = nullptr;
};

TEST_F(GameHeaderTest, FirstTapSelectsSecondOpensTheCloseUpAndUpdateClearsEverySelection) {
    ASSERT_NE(addHeader({3, 7}), nullptr);
    show();
    // The item number goes into the frame name with two digits: column 1 holds item 3 and shows
    // thumbnail03, "_off" for the normal picture and "_on" for the selected one.
    EXPECT_TRUE(showsFrame(normalPicture(1), "thumbnail03_off.png"));
    EXPECT_TRUE(showsFrame(selectedPicture(2), "thumbnail07_on.png"));

    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    driver->step();
    EXPECT_EQ(owner->calls, Calls{"item 1"});
    EXPECT_EQ(toggles(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(selectedShown(), (std::vector<bool>{true, false, false, false, false}));
    // The selected picture is shown in addition to the normal one, which is not hidden.
    EXPECT_TRUE(normalPicture(1)->isVisible());

    // Again on the selected column: its close-up, asked for with the item.
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    driver->step();
    // The second tap calls the item handler again and then the popup handler. "item 1" carries the
    // column, "popup 3" the number of the item in it.
    EXPECT_EQ(owner->calls, (Calls{"item 1", "item 1", "popup 3"}));
    EXPECT_EQ(toggles(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_TRUE(selectedPicture(1)->isVisible());

    // Another column takes the selection over.
    ASSERT_TRUE(tapHeaderColumn(*driver, 2));
    driver->step();
    EXPECT_EQ(owner->calls.back(), "item 2");
    EXPECT_EQ(toggles(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(selectedShown(), (std::vector<bool>{false, true, false, false, false}));
    // Each of the three taps sounded once, whether it selected a column, opened the close-up or
    // moved the selection.
    EXPECT_EQ(effectCount(kButtonSound), 3);
    EXPECT_EQ(header->getLastTag(), 2);

    // As when a close-up closes: nothing selected, the items stay.
    header->updateItemIcons();
    EXPECT_EQ(toggles(), (std::vector<bool>(5, false)));
    EXPECT_EQ(selectedShown(), (std::vector<bool>(5, false)));
    EXPECT_EQ(keyItems(), (std::vector<int>{3, 7, kEmpty, kEmpty, kEmpty}));
}

TEST_F(GameHeaderTest, EmptyColumnOnlyPlaysTheSound) {
    ASSERT_NE(addHeader({3}), nullptr);
    show();
    // Column 1 is selected first so that the tap on the empty column has a selection it could
    // wrongly clear. The call list is emptied for the same reason: whatever it holds later came
    // from the second tap.
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    driver->step();
    owner->calls.clear();

    ASSERT_TRUE(tapHeaderColumn(*driver, 4));
    driver->step();
    EXPECT_EQ(effectCount(kButtonSound), 2);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(toggles(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(selectedShown(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(keyItems(), (std::vector<int>{3, kEmpty, kEmpty, kEmpty, kEmpty}));
}

TEST_F(GameHeaderTest, HintAndHomeCallTheOwnerWithTheSound) {
    ASSERT_NE(addHeader(), nullptr);
    show();
    tapHintAndHomeExpectingTheOwnerCalled();
    EXPECT_EQ(header->getLastTag(), GameHeader::kHomeTag);

    // Without handlers the buttons only sound.
    header->setCallBackHome({});
    header->setCallBackHint({});
    ASSERT_TRUE(driver->tapTag(GameHeader::kHintTag));
    ASSERT_TRUE(driver->tapTag(GameHeader::kHomeTag));
    driver->step();
    // The calls stay at the two made before the handlers were removed, while the sounds go from 2
    // to 4.
    EXPECT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(effectCount(kButtonSound), 4);
}

TEST_F(GameHeaderTest, TapsOffMakeTheBarSilent) {
    ASSERT_NE(addHeader({3}), nullptr);
    show();
    header->setTapsEnabled(false);
    // The buttons can still be found and tapped, so tapTag succeeds; the bar itself drops the tap
    // before the sound, the selection and the last tag.
    for (int column : {1, 2}) ASSERT_TRUE(tapHeaderColumn(*driver, column));
    for (int tag : {GameHeader::kHintTag, GameHeader::kHomeTag}) ASSERT_TRUE(driver->tapTag(tag));
    driver->step();
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(effectCount(kButtonSound), 0);
    EXPECT_EQ(toggles(), (std::vector<bool>(5, false)));
    EXPECT_EQ(header->getLastTag(), 0);
}

TEST_F(GameHeaderTest, AddFillsTheFirstEmptyColumnAndRemoveEmptiesOne) {
    ASSERT_NE(addHeader({3, kEmpty, 5, kEmpty, 9}), nullptr);
    // Columns 2 and 4 are free, and the item goes into the lower one.
    header->addKeyItem(12);
    EXPECT_EQ(keyItems(), (std::vector<int>{3, 12, 5, kEmpty, 9}));
    EXPECT_TRUE(showsFrame(normalPicture(2), "thumbnail12_off.png"));
    EXPECT_TRUE(showsFrame(selectedPicture(2), "thumbnail12_on.png"));

    header->addKeyItem(14);
    header->addKeyItem(15);  // the bar is full: dropped
    EXPECT_EQ(keyItems(), (std::vector<int>{3, 12, 5, 14, 9}));

    // Selected first, so that the removal has a selection to take away with the item.
    header->selectColumn(3);
    header->removeKeyItem(3);
    EXPECT_EQ(keyItems(), (std::vector<int>{3, 12, kEmpty, 14, 9}));
    EXPECT_TRUE(showsBlank(normalPicture(3)));
    EXPECT_TRUE(showsBlank(selectedPicture(3)));
    // An emptied column keeps a picture area of 88 x 88 instead of shrinking to the spacer image's
    // own size.
    EXPECT_EQ(normalPicture(3)->getTextureRect().size, engine::Size(88, 88));
    EXPECT_TRUE(normalPicture(3)->isVisible());
    EXPECT_FALSE(selectedPicture(3)->isVisible());
    // The neighbour is untouched: removing an item leaves a gap and does not move later items up.
    EXPECT_TRUE(showsFrame(normalPicture(4), "thumbnail14_off.png"));
    // The selection went with the item: the next item in that column comes
    // in unchosen, shown and saved alike.
    EXPECT_EQ(toggles(), (std::vector<bool>(5, false)));
    // Column 3 is now the only gap, so the item that was dropped when the bar was full fits in
    // here.
    header->addKeyItem(15);
    EXPECT_EQ(keyItems(), (std::vector<int>{3, 12, 15, 14, 9}));
    EXPECT_FALSE(header->getToggleFlag(3));
    EXPECT_FALSE(selectedPicture(3)->isVisible());
}

// An item the bar shows may be tapped open, its larger picture with it: the
// loader decodes that picture as the item comes into the bar, so that the
// close-up finds it cached.
TEST_F(GameHeaderTest, AnItemShownHasItsCloseUpPictureDecodedOnTheLoader) {
    auto* textures = driver->director()->getTextureCache();
    // Read before the bar exists, so that decoding started while it is built counts towards the
    // difference checked at the end.
    const int loadedBefore = textures->getLoaderStats().imagesDecoded;
    ASSERT_NE(addHeader({2, kEmpty, kEmpty, kEmpty, kEmpty}), nullptr);
    header->addKeyItem(20);
    // Decoding runs apart from the calls that request it, so the cache is looked at only once the
    // loader has nothing left to do.
    driver->stepUntilLoaderIdle();
    // The picture's number is one less than the item's: item 2 uses item01.png and item 20 uses
    // item19.png.
    for (const char* picture : {"Image/Games/ThumbnailDetail/item01.png", "Image/Games/ThumbnailDetail/item19.png"}) {
        EXPECT_NE(textures->getTextureForKey(picture), nullptr) << picture;
    }
    // A lower bound, as other pictures may be decoded in the same stretch.
    EXPECT_GE(textures->getLoaderStats().imagesDecoded, loadedBefore + 2);
}

TEST_F(GameHeaderTest, ANumberThatIsNoItemShowsAndSavesAnEmptyColumn) {
    ASSERT_NE(addHeader({3}), nullptr);
    for (int notAnItem : {0, -1, 21, 98}) {
        SCOPED_TRACE(notAnItem);
        // The item comes first and the column second. A number that is no item empties the column,
        // in the save and on screen, instead of leaving the old item there.
        header->setItemIcon(notAnItem, 1);
        EXPECT_EQ(header->getKeyItemTag(1), kEmpty);
        EXPECT_TRUE(showsBlank(normalPicture(1)));
        // Item 3 is put back so that the next call meets a bar with a filled column and four gaps;
        // the number must then be dropped, not stored in column 2.
        header->setItemIcon(3, 1);
        header->addKeyItem(notAnItem);
        EXPECT_EQ(keyItems(), (std::vector<int>{3, kEmpty, kEmpty, kEmpty, kEmpty}));
    }
    // A damaged save shows empty too.
    DataManager::getInstance()->setKeyTag(2, 40);
    header->updateItemIcons();
    EXPECT_EQ(header->getKeyItemTag(2), kEmpty);
    EXPECT_TRUE(showsBlank(normalPicture(2)));
}

TEST_F(GameHeaderTest, ASheetWithoutTheThumbnailsLeavesThePictureAndSavesTheItem) {
    // The sheet stays a well-formed property list but has no frames, so it can be read and each
    // thumbnail lookup finds nothing.
    replaceFile("Plists/Games/Options/Thumbnails.plist",
                bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict><key>frames</key><dict/></dict></plist>\n"));
    driver->log().clear();
    ASSERT_NE(addHeader({3}), nullptr);
    EXPECT_TRUE(showsBlank(normalPicture(1)));
    // The item is kept although its picture is missing, so a damaged sheet does not cost the
    // player what was collected.
    EXPECT_EQ(header->getKeyItemTag(1), 3);
    EXPECT_TRUE(driver->log().contains("the thumbnails of item 3 are missing"));
}

TEST_F(GameHeaderTest, TheOwnerMayTakeTheBarAwayFromInsideAHandler) {
    // Under the address sanitizer a header freed in the middle of its own
    // tap handler fails here.
    ASSERT_NE(addHeader({3}), nullptr);
    show();
    // Makes the owner remove the bar from within its handler, while the bar's own tap code is
    // still on the call stack.
    owner->removeOnCall = header;
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    driver->step();
    EXPECT_EQ(owner->calls, Calls{"item 1"});
    // The selection reached the save data even though the bar was taken away during the tap.
    EXPECT_TRUE(DataManager::getInstance()->getToggleKeyFlag(1));
    EXPECT_EQ(driver->findMenuItem(1), nullptr);

    // The removed bar may already be freed, so the pointer is dropped before a new bar is made.
    header = nullptr;
    ASSERT_NE(addHeader(), nullptr);
    owner->removeOnCall = header;
    // The home button reaches the owner through a different handler type than the columns, so
    // removal during the call is tried there as well.
    ASSERT_TRUE(driver->tapTag(GameHeader::kHomeTag));
    driver->step();
    EXPECT_EQ(owner->calls.back(), "home");
    EXPECT_EQ(driver->findMenuItem(GameHeader::kHomeTag), nullptr);
}

// A header file with only the hint and home buttons.
constexpr const char* kHeaderWithoutColumns = R"({"root": {"class": "itemNode", "children": [
  {"class": "CCMenu", "children": [
    {"class": "CCMenuItemImage", "member": {"name": "item008"}, "properties": [
      {"name": "position", "type": "Position", "value": {"x": 500, "y": 50}},
      {"name": "tag", "type": "Integer", "value": 8},
      {"name": "normalSpriteFrame", "type": "SpriteFrame", "value": {"frame": "Image/spacer.png"}},
      {"name": "selectedSpriteFrame", "type": "SpriteFrame", "value": {"frame": "Image/spacer.png"}},
      {"name": "block", "type": "MenuCallback", "value": {"selector": "menuSelector"}}]},
    {"class": "CCMenuItemImage", "member": {"name": "item009"}, "properties": [
      {"name": "position", "type": "Position", "value": {"x": 595, "y": 50}},
      {"name": "tag", "type": "Integer", "value": 9},
      {"name": "normalSpriteFrame", "type": "SpriteFrame", "value": {"frame": "Image/spacer.png"}},
      {"name": "selectedSpriteFrame", "type": "SpriteFrame", "value": {"frame": "Image/spacer.png"}},
      {"name": "block", "type": "MenuCallback", "value": {"selector": "menuSelector"}}]}]}]}})";

TEST_F(GameHeaderTest, AFileWithoutColumnsStillGivesHintAndHome) {
    // Replaced before addHeader, which builds the bar from this file.
    replaceScene(GameHeader::kSceneFile, kHeaderWithoutColumns);
    driver->log().clear();
    ASSERT_NE(addHeader({3}), nullptr);
    // The log names the member that the file failed to supply.
    EXPECT_TRUE(driver->log().contains("items"));
    EXPECT_EQ(header->getRoot()->items, nullptr);
    show();

    tapHintAndHomeExpectingTheOwnerCalled();

    // The columns live on in the save data alone.
    header->addKeyItem(6);
    header->selectColumn(2);
    // Column 1 held item 3, so item 6 went into column 2, which was then selected. Removing the
    // item in column 1 leaves that selection alone, because only the removed column's own flag
    // goes.
    header->removeKeyItem(1);
    EXPECT_EQ(keyItems(), (std::vector<int>{kEmpty, 6, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(toggles(), (std::vector<bool>{false, true, false, false, false}));
}

}  // namespace
