// The room-name plate and the help arrow over their scene files, and what
// every piece of the play screen's furniture does when its file cannot be
// read: no object, a log line, no crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/GameRoomName.h"
#include "Classes/Views/CCBI/Common/HelpArrow.h"
#include "PlayBarsFixture.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

namespace {

using common::GameRoomName;
using common::HelpArrow;

class PlayFurnitureTest : public bars_testing::PlayBarsTest {};

// Which of the five location pictures show, in location-tag order.
std::vector<bool> shownLocations(GameRoomName* plate) {
    // The pictures are read without a null check, so this is only for a plate whose file has all
    // five.
    common::CCBGameRoomName* root = plate->getRoot();
    std::vector<bool> shown;
    // Entry n - 1 belongs to location n: the barn is 1 and the witch's castle 5. The bakery has no
    // location number here and is checked apart.
    for (engine::Sprite* picture : {root->locationBarn, root->locationPhantomForest, root->locationCastleOfKing,
                                    root->locationFrogVillage, root->locationCastleOfWitch}) {
        shown.push_back(picture->isVisible());
    }
    return shown;
}

TEST_F(PlayFurnitureTest, ThePlateShowsExactlyTheNameOfTheLocation) {
    GameRoomName* plate = GameRoomName::create();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->getRoot()->getLocalZOrder(), GameRoomName::kRootTag);
    // A new plate shows the barn before any call to setRoomName.
    EXPECT_EQ(shownLocations(plate), (std::vector<bool>{true, false, false, false, false}));

    struct Case {
        int location;
        std::vector<bool> shown;
    };
    // All rows run on one plate, so each change must also hide the picture shown before: going
    // from 2 to 4 turns the forest off and the frog village on. The 0 comes straight after 1, so
    // it has to clear a visible barn, and 6 lies just past the last location.
    const Case cases[] = {
        {2, {false, true, false, false, false}},  {4, {false, false, false, true, false}},
        {3, {false, false, true, false, false}},  {5, {false, false, false, false, true}},
        {1, {true, false, false, false, false}},  {0, {false, false, false, false, false}},
        {6, {false, false, false, false, false}},
    };
    for (const Case& each : cases) {
        plate->setRoomName(each.location);
        EXPECT_EQ(shownLocations(plate), each.shown) << "location " << each.location;
    }
    // The bakery's picture keeps what the file gives it.
    EXPECT_FALSE(plate->getRoot()->locationBakery->isVisible());
}

TEST_F(PlayFurnitureTest, TheHelpArrowIsItsFileScaledUp) {
    HelpArrow* arrow = HelpArrow::create();
    ASSERT_NE(arrow, nullptr);
    // Its bouncing starts as it is read; the scene stops it on the way out.
    scene->addChild(arrow);
    ASSERT_NE(arrow->getRoot(), nullptr);
    EXPECT_EQ(arrow->getRoot()->getParent(), arrow);
    EXPECT_NE(arrow->getRoot()->helparrow, nullptr);
    EXPECT_FLOAT_EQ(arrow->getScale(), 1.3f);
    // The arrow takes over its root's size and anchor point, so it can be placed like the root
    // itself. The content size does not include the 1.3 scale, which is why the two are equal.
    EXPECT_EQ(arrow->getContentSize(), arrow->getRoot()->getContentSize());
    EXPECT_EQ(arrow->getAnchorPoint(), arrow->getRoot()->getAnchorPoint());
    EXPECT_NE(arrow->getRoot()->getAnimationManager(), nullptr);
}

// Pairs a scene file with the create() that reads it, so a test can replace the file first and
// make the piece afterwards.
struct FurnitureFile {
    const char* file;
    std::function<engine::Node*()> create;
};

// The bars get a null owner, which is enough because the tests using this list never tap them.
std::vector<FurnitureFile> furnitureFiles() {
    return {
        {common::GameHeader::kSceneFile, [] { return common::GameHeader::create(nullptr); }},
        {common::GameFooter::kSceneFile, [] { return common::GameFooter::create(nullptr); }},
        {GameRoomName::kSceneFile, [] { return GameRoomName::create(); }},
        {HelpArrow::kSceneFile, [] { return HelpArrow::create(); }},
    };
}

TEST_F(PlayFurnitureTest, AFileThatCannotBeReadMakesNoObject) {
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},                    // empty
        {'i', 'b', 'c', 'c'},  // the magic alone
        {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'},
    };
    for (const FurnitureFile& piece : furnitureFiles()) {
        SCOPED_TRACE(piece.file);
        // Made once from the intact file, which shows that the failures below come from the
        // replaced bytes.
        engine::Node* made = piece.create();
        ASSERT_NE(made, nullptr);
        scene->addChild(made);  // timelines that play as the file is read stop with the scene
        for (const auto& bytes : damaged) {
            replaceFile(piece.file, bytes);
            // Cleared before each attempt, so the lines found afterwards belong to this one.
            driver->log().clear();
            EXPECT_EQ(piece.create(), nullptr);
            EXPECT_FALSE(driver->log().lines().empty());
        }
    }
}

TEST_F(PlayFurnitureTest, ARootOfAnotherClassMakesNoObject) {
    for (const FurnitureFile& piece : furnitureFiles()) {
        SCOPED_TRACE(piece.file);
        // This file can be read, unlike the damaged ones above; only the class of its root is
        // wrong for the piece.
        replaceScene(piece.file, R"({"root": {"class": "CCNode"}})");
        driver->log().clear();
        EXPECT_EQ(piece.create(), nullptr);
        EXPECT_TRUE(driver->log().contains("not of the class"));
    }
}

// The root has the class the plate expects but no children, so the plate is made with null picture
// pointers. setRoomName(3) must pass over them, and shownLocations cannot be used here because it
// would follow them.
TEST_F(PlayFurnitureTest, APlateWithoutPicturesSwitchesNothing) {
    replaceScene(GameRoomName::kSceneFile, R"({"root": {"class": "itemNode"}})");
    GameRoomName* plate = GameRoomName::create();
    ASSERT_NE(plate, nullptr);
    plate->setRoomName(3);
    EXPECT_EQ(plate->getRoot()->locationCastleOfKing, nullptr);
}

// The play screen's top and bottom over a plain background, as a player sees
// them: written to screens/play_furniture.png in the build tree for a person to
// look at, and checked for buttons that show and take taps.
TEST_F(PlayFurnitureTest, TheBarsAndThePlateShowOverTheScreenAndTakeTaps) {
    constexpr int kHeight = testing_support::GameDriver::kFrameHeight;
    const engine::Color4B background(40, 90, 60, 255);
    // Order -1 puts the background behind the bars and the plate, which are added with the default
    // order.
    scene->addChild(engine::LayerColor::create(background), -1);

    auto* header = common::GameHeader::create(owner);
    auto* footer = common::GameFooter::create(owner);
    auto* plate = GameRoomName::create();
    ASSERT_TRUE(header != nullptr && footer != nullptr && plate != nullptr);
    header->setCallBackHint(common::NodeHandler(owner, &bars_testing::BarOwner::onHint));
    footer->setCallBackRight(common::SenderHandler(owner, &bars_testing::BarOwner::onRight));
    // The header sits 100 below the top edge and the plate 60 below that; the footer keeps its
    // default position.
    header->setPosition(0, kHeight - 100);
    plate->setPosition(0, kHeight - 160);
    scene->addChild(header);
    scene->addChild(footer);
    scene->addChild(plate);
    // The key has to be set before updateItemIcons, so that the header has an icon with tag 1 for
    // the pixel check below.
    common::DataManager::getInstance()->setKeyTag(1, 3);
    header->updateItemIcons();
    show();

    const testing_support::Pixels frame = driver->readScreen();
    ASSERT_TRUE(testing_support::writePng(std::string(GAME_SCREENSHOT_DIR) + "/play_furniture.png", frame));
    // The background packed as red, green, blue, alpha from the top byte down: 40, 90, 60, 255
    // become 0x285a3cff.
    const std::uint32_t plain = (0x28u << 24) | (0x5au << 16) | (0x3cu << 8) | 0xffu;
    // Takes a point that nothing covers. If the background were missing or packed differently, the
    // checks below for pixels that differ from it would pass without proving anything.
    ASSERT_EQ(frame.at(320, 600), plain);
    const common::CCBGameHeader* top = header->getRoot();
    const common::CCBGameFooter* bottom = footer->getRoot();
    // Each node must have changed the pixel at its own frame point. The barn is the plate's
    // picture here because setRoomName was not called.
    for (engine::Node* shown :
         std::vector<engine::Node*>{top->item008, top->item009, top->items->getChildByTag(1), bottom->item001,
                                    bottom->item002, plate->getRoot()->locationBarn}) {
        const engine::Vec2 at = driver->framePointOf(shown);
        EXPECT_NE(frame.at(static_cast<int>(at.x), static_cast<int>(at.y)), plain) << at.x << ", " << at.y;
    }

    ASSERT_TRUE(driver->tapTag(common::GameHeader::kHintTag));
    // The hint button is tapped by its tag, the footer's button by its place on the frame, so the
    // second tap also depends on where the button really lies.
    const engine::Vec2 right = driver->framePointOf(bottom->item002);
    driver->tapAt(right.x, right.y);
    driver->step();
    // The exact list in tap order: a button that fired twice, or a tap that also reached another
    // handler, would add an entry.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"hint", "right 2"}));
}

}  // namespace
