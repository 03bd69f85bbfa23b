// The Barn: its location layer reads the main file of the stage in play,
// passes object taps and timeline reports to its owner and answers only the
// notifications of that stage; its sub-room and close-ups open over it, pass
// their taps on, follow their own notifications and forget them when closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Names.h"
#include "Classes/Views/Layer/Games/GamePlayStage02Names.h"
#include "Classes/Views/Layer/Games/GamePlayStage03Names.h"
#include "Classes/Views/Layer/Games/GamePlayStage04Names.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Names.h"
#include "Classes/Views/Layer/Games/Location/Barn/sBarnLayer.h"
#include "GameTestNames.h"
#include "LocationFixture.h"
#include "engine/core/Macros.h"
#include "engine/core/StringFormat.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/MenuItem.h"
#include "support/PngWriter.h"
#include "support/game/GameDriver.h"
#include "support/game/OwnerSceneTest.h"

namespace {

using GamePlay::Stage01Tag;
using GamePlay::Stage02Tag;
using location_testing::Owner;
using testing_support::tagOf;

// Every name a Barn layer of any stage answers.
const std::vector<std::string> kBarnNames = {"S02BarnAfterTimeline", "S05BarnAfterTimeline", "S07BarnAfterTimeline"};
// The names of several stages sit in one list, so a room that answered another stage's name would
// show an extra entry. Expected results keep this order: in stage 1 the first three names give
// AfterTimeline, getBagTimeline, mouseTimeline.
const std::vector<std::string> kSubRoomNames = {"S01BarnAfterTimeline", "S01BarnGetBagTimeline",
                                                "S01BarnMouseTimeline", "S02BarnAfterTimelineNezumi",
                                                "S03BarnAfterTimeline", "S07BarnSubAfterTimeline"};
// Posted as a whole in each stage of the box test. The S05 to S07 names must stay unanswered in
// the stages before them, just as the S01 names must in the later ones.
const std::vector<std::string> kBoxNames = {"S01BarnGetQuorvane", "S01BarnTapFuta", "S02BarnTapFuta",
                                            "S03BarnGetTotte",    "S03BarnTapFuta", "S04BarnTapFuta",
                                            "S05BarnTapFuta",     "S06BarnTapFuta", "S07BarnTapFuta"};

class BarnTest : public location_testing::LocationTest {
protected:
    // With handlers false the layer gets no callbacks to the owner, which is the case the
    // logged-and-dropped test needs.
    Barn::sBarnLayer* addBarn(int stage, bool handlers = true) {
        return addLocation<Barn::sBarnLayer>(stage, handlers);
    }
};

// Answers a tap by taking the location away, as a stage may.
class RemovingOwner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(RemovingOwner)
    void removeLocation(engine::Ref*) {
        // The test adds this node to the scene beside the location layer, so getParent() is the
        // scene and this node outlives the layer it removes.
        removed = true;
        getParent()->removeChildByTag(Barn::sBarnLayer::kLocationTag, true);
    }
    bool removed = false;
};

TEST_F(BarnTest, EachStageReadsItsOwnMainFileUnderTheLocationTag) {
    // The stage number is padded to two digits in the file name, so stage 2 must log
    // mainStage02.ccbi. Each pass therefore looks for a line of its own, and lines left by earlier
    // stages cannot satisfy it.
    for (int stage = 1; stage <= 7; ++stage) {
        SCOPED_TRACE(stage);
        playStage(stage);
        auto* barn = Barn::sBarnLayer::create();
        ASSERT_NE(barn, nullptr);
        EXPECT_EQ(barn->getStageTag(), stage);
        EXPECT_TRUE(driver->log().contains(engine::formatString(
            "sBarnLayer::readNodeGraphFromFile[CCB/Games/Location/Barn/mainStage%02d.ccbi]", stage)));
        Barn::CCBBarn* root = barn->findRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTag(), 1);
        EXPECT_EQ(root->getPosition(), engine::Vec2(0, 1136));
        EXPECT_NE(root->getAnimationManager(), nullptr);
    }
}

TEST_F(BarnTest, AMainFileThatCannotBeReadMakesNoLayer) {
    // Stage 9 lies outside the 1 to 7 read above. create() must return null rather than a layer
    // without a root, and the log must name the padded file.
    playStage(9);
    EXPECT_EQ(Barn::sBarnLayer::create(), nullptr);
    EXPECT_TRUE(driver->log().contains("mainStage09.ccbi could not be read"));
}

TEST_F(BarnTest, ObjectTapsReachTheOwnerWithTheirTagsOnlyWhileItemsAreEnabled) {
    auto* barn = addBarn(2);
    ASSERT_NE(barn, nullptr);
    // The three tags are 1, 2 and 3 in this order, which is why the owner's list can be compared
    // with plain numbers.
    for (const auto tag : {Stage02Tag::BarnEdy, Stage02Tag::BarnRoom, Stage02Tag::BarnMouse}) {
        ASSERT_TRUE(driver->tapTag(tag));
    }
    EXPECT_EQ(owner->items, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(driver->log().contains("sBarnLayer::__itemEvents tag[3]"));

    barn->setItemsEnabled(false);
    // The tap still finds its menu item and tapTag returns true; it is the layer that holds the
    // call back. The count therefore stays at 3 here and reaches 4 only after items are enabled
    // again.
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnRoom));
    EXPECT_EQ(owner->items.size(), 3u);
    barn->setItemsEnabled(true);
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnRoom));
    EXPECT_EQ(owner->items.size(), 4u);
}

TEST_F(BarnTest, WithoutHandlersTapsAndReportsAreLoggedAndDropped) {
    ASSERT_NE(addBarn(2, false), nullptr);
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnEdy));
    EXPECT_TRUE(driver->log().contains("__callBackItems:: non _handler"));
    post({"S02BarnAfterTimeline"});
    // The report comes from the running timeline and not from the post itself, so time has to pass
    // before the missing handler is logged.
    driver->stepSeconds(1);
    EXPECT_TRUE(driver->log().contains("__callBackAnime:: non _handler"));
}

TEST_F(BarnTest, AnOwnerMayRemoveTheLayerInAnswerToATap) {
    auto* barn = addBarn(2);
    ASSERT_NE(barn, nullptr);
    auto* remover = RemovingOwner::create();
    scene->addChild(remover);
    // This takes the place of the owner's tap handler set by addBarn. The layer is then removed
    // while its own item's tap is still being handled, so the layer must not rely on its own state
    // after calling out.
    barn->setCallBackItems(remover, &RemovingOwner::removeLocation);
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnEdy));
    driver->step(2);
    EXPECT_TRUE(remover->removed);
    EXPECT_EQ(scene->getChildByTag(Barn::sBarnLayer::kLocationTag), nullptr);
    // Tag 1 is the item that was tapped. Finding none shows that the items went away together with
    // the layer.
    EXPECT_EQ(driver->findMenuItem(1), nullptr);
}

TEST_F(BarnTest, ATimelineReportReachesTheOwnerWithTheLayerNotTheKeyframeNode) {
    auto* barn = addBarn(7);
    ASSERT_NE(barn, nullptr);
    post({"S07BarnAfterTimeline"});
    EXPECT_EQ(ranOn(barn->findRoot()), (std::vector<std::string>{"AfterTimeline"}));
    // The timeline starts at once, but its report comes later, so the test steps until the owner
    // hears it or the limit of 60 runs out.
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->animes.empty(); }, 60));
    EXPECT_EQ(owner->animes, (std::vector<engine::Node*>{barn}));
    // The layer carries tag 1, the same number as its root, so the tag alone could not tell the
    // two apart. The pointer comparison above does that.
    EXPECT_EQ(owner->animes.front()->getTag(), 1);
}

TEST_F(BarnTest, EachStageAnswersOnlyItsOwnNamesAndForgetsThemOnExit) {
    // All three posted names run a timeline called AfterTimeline, so the length of the list is
    // what counts. If stage 2 also answered the S05 name, it would hold two entries instead of
    // one.
    const std::map<int, std::vector<std::string>> answered = {
        {1, {}}, {2, {"AfterTimeline"}}, {3, {}}, {4, {}}, {5, {"AfterTimeline"}}, {6, {}}, {7, {"AfterTimeline"}}};
    for (const auto& [stage, expected] : answered) {
        SCOPED_TRACE(stage);
        driver->events().clear();
        auto* barn = addBarn(stage);
        ASSERT_NE(barn, nullptr);
        engine::Node* root = barn->findRoot();
        post(kBarnNames);
        EXPECT_EQ(ranOn(root), expected);

        // Removing the child drops the scene's reference. The extra one keeps the pointer valid
        // for the observer checks below, and the release at the end of the pass balances it.
        barn->retain();
        scene->removeChild(barn, true);
        for (const std::string& name : kBarnNames) {
            EXPECT_FALSE(engine::__NotificationCenter::getInstance()->hasObserver(barn, name, nullptr));
        }
        barn->release();
    }
}

TEST_F(BarnTest, NamesPostedBeforeTheEntranceIsOverReachNoLayer) {
    playStage(2);
    // The layer is created but never added to the scene, so it has not entered. The empty result
    // shows that creating a layer does not yet make it listen.
    auto* barn = Barn::sBarnLayer::create();
    ASSERT_NE(barn, nullptr);
    post({"S02BarnAfterTimeline"});
    EXPECT_TRUE(ranOn(barn->findRoot()).empty());
}

TEST_F(BarnTest, InStageTwoTheBarnStartsWithoutTheMouseOnceMouseTwoWasFound) {
    struct Case {
        int stage;
        bool mouseTwoFound;
        bool replayed;
    };
    // Only the first case replays. The second has the right stage without the flag, the third the
    // flag in another stage, so both conditions are shown to be needed.
    for (const Case& c : {Case{2, true, true}, Case{2, false, false}, Case{5, true, false}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " found " << c.mouseTwoFound);
        common::DataManager::getInstance()->setCollectionFlag(2, c.mouseTwoFound);
        // Cleared before the layer is added, because the replay belongs to the entrance and
        // nothing is posted to start it.
        driver->events().clear();
        auto* barn = addBarn(c.stage);
        ASSERT_NE(barn, nullptr);
        EXPECT_EQ(ranOn(barn->findRoot()),
                  c.replayed ? std::vector<std::string>{"AfterTimeline"} : std::vector<std::string>{});
        // The replayed timeline needs time to take the mouse away. After that, item 3 must be
        // missing exactly when the replay ran.
        driver->stepSeconds(0.5);
        if (c.stage == 2) {
            EXPECT_EQ(driver->findMenuItem(3) == nullptr, c.replayed);
        }
        // The next pass adds another Barn to the same scene, and a leftover mouse item would spoil
        // its search for tag 3.
        scene->removeChild(barn, true);
    }
}

TEST_F(BarnTest, ARootMissingOrOfAnotherClassUnderTheLocationTagIsSkipped) {
    auto* barn = addBarn(2);
    ASSERT_NE(barn, nullptr);
    barn->removeChildByTag(1, true);
    EXPECT_EQ(barn->findRoot(), nullptr);
    EXPECT_TRUE(driver->log().contains("sBarnLayer: no child with tag 1; skipped"));

    // The second argument is the z-order and the third the tag, so a layer of the wrong class now
    // stands where the root is looked up.
    barn->addChild(common::CCBSubLayer::create(), 0, 1);
    // The Barn is still in the scene and still listening, so this post leads it to the wrong
    // child. It must skip that child rather than treat it as a CCBBarn.
    post({"S02BarnAfterTimeline"});
    EXPECT_FALSE(barn->runRootTimeline("AfterTimeline"));
    EXPECT_TRUE(driver->log().contains("sBarnLayer: the child with tag 1 is not the layer expected; skipped"));
}

TEST_F(BarnTest, ANodeBoundAsTheTimelinePlayerIsRefused) {
    playStage(2);
    auto* barn = Barn::sBarnLayer::create();
    ASSERT_NE(barn, nullptr);
    Barn::CCBBarn* root = barn->findRoot();
    engine::scenefile::CCBAnimationManager* player = root->getAnimationManager();
    // The true result says only that the member name is known, not that the value was taken: the
    // plain node is refused and the earlier player stays.
    EXPECT_TRUE(root->onAssignCCBMemberVariable(root, "mAnimationManager", engine::Node::create()));
    EXPECT_EQ(root->getAnimationManager(), player);
    EXPECT_TRUE(driver->log().contains("CCBBarn: the scene file binds \"mAnimationManager\" to a node"));
    // Null is accepted, unlike a node of the wrong kind, and clears the player. An unknown member
    // name, tried last, returns false.
    EXPECT_TRUE(root->onAssignCCBMemberVariable(root, "mAnimationManager", nullptr));
    EXPECT_EQ(root->getAnimationManager(), nullptr);
    EXPECT_FALSE(root->onAssignCCBMemberVariable(root, "somethingElse", engine::Node::create()));
}

TEST_F(BarnTest, TheSubRoomOpensOverTheBarnPassesTapsOnAndFollowsTheStageOneScript) {
    ASSERT_NE(addBarn(1), nullptr);
    auto* room = open(Barn::BarnSub01Layer::create(), 10);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(driver->log().contains("BarnSub01Layer::initAsSubLayerBase"));
    EXPECT_EQ(driver->findMenuItem(23), nullptr);  // the mouse hides until the script calls it

    for (const auto tag : {Stage01Tag::Ziru, Stage01Tag::Bag, Stage01Tag::BoxCloseUp}) ASSERT_TRUE(driver->tapTag(tag));
    EXPECT_EQ(owner->items, (std::vector<int>{20, 21, 22}));

    post({"S01BarnGetBagTimeline"});
    // Each timeline gets time to run before its effect is checked: the bag's item disappears, the
    // mouse's item appears and can be tapped, and then it disappears again.
    driver->stepSeconds(0.5);
    EXPECT_EQ(driver->findMenuItem(21), nullptr);
    post({"S01BarnMouseTimeline"});
    driver->stepSeconds(0.7);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Mouse));
    EXPECT_EQ(owner->items.back(), 23);
    post({"S01BarnAfterTimeline"});
    driver->stepSeconds(0.5);
    EXPECT_EQ(driver->findMenuItem(23), nullptr);
    // The order here is that of the posts above, with AfterTimeline last, and not the order of
    // kSubRoomNames.
    EXPECT_EQ(ranOn(room->getSubLayer()),
              (std::vector<std::string>{"getBagTimeline", "mouseTimeline", "AfterTimeline"}));
}

TEST_F(BarnTest, TheSubRoomAnswersOnlyTheNamesOfItsStageAndForgetsThemWhenClosed) {
    // Stages 4 and 5 have the room but answer none of the posted names.
    const std::map<int, std::vector<std::string>> answered = {
        {1, {"AfterTimeline", "getBagTimeline", "mouseTimeline"}},
        {2, {"AfterTimeline"}},
        {3, {"AfterTimeline"}},
        {4, {}},
        {5, {}},
        {7, {"AfterTimeline"}},
    };
    for (const auto& [stage, expected] : answered) {
        SCOPED_TRACE(stage);
        playStage(stage);
        driver->events().clear();
        // No Barn layer is added here: the room opens and listens on its own, guided by the stage
        // in play.
        auto* room = open(Barn::BarnSub01Layer::create(), 10);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(answeredUntilClosed(room, 10, kSubRoomNames), expected);
    }
}

TEST_F(BarnTest, TheBoxCloseUpOfEachStageAnswersItsOwnNamesAndPassesTapsOn) {
    // Of the nine names posted, stage 3 must answer just S03BarnGetTotte and S03BarnTapFuta. They
    // run GetTotte and TapFuta, in the order of kBoxNames.
    const std::map<int, std::vector<std::string>> answered = {
        {1, {"GetQuorvane", "TapFuta"}},
        {2, {"TapFuta"}},
        {3, {"GetTotte", "TapFuta"}},
        {4, {"TapFuta"}},
        {5, {"TapFuta"}},
        {7, {"TapFuta"}},
    };
    for (const auto& [stage, expected] : answered) {
        SCOPED_TRACE(stage);
        playStage(stage);
        driver->events().clear();
        auto* box = open(Barn::BarnSubPopup01Layer::create(-132), 11);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(driver->log().contains("BarnSubPopup01Layer::__addObserver"));
        post(kBoxNames);
        EXPECT_EQ(ranOn(box->getPopupDetails()), expected);
        // The box item has the same tag in each of these stages, so the stage 1 constant serves
        // for all and the owner hears 31.
        ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Box));
        EXPECT_EQ(owner->items.back(), 31);
        // The close-up has to be gone before the next pass opens another under tag 11.
        box->hide();
        driver->step();
    }
    // Stage 6 has no box of its own to show.
    playStage(6);
    EXPECT_EQ(Barn::BarnSubPopup01Layer::create(-132), nullptr);
}

TEST_F(BarnTest, ABoxReopenedShowsOnlyTheStateTheScriptRestores) {
    playStage(1);
    auto* box = open(Barn::BarnSubPopup01Layer::create(-132), 11);
    ASSERT_NE(box, nullptr);
    box->hide();
    driver->step();
    // A closed box no longer listens, so these posts are lost and the reopened box has run
    // nothing.
    post({"S01BarnTapFuta", "S01BarnGetQuorvane"});  // while it is closed

    driver->events().clear();
    box = open(Barn::BarnSubPopup01Layer::create(-132), 11);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(ranOn(box->getPopupDetails()).empty());
    // Whoever reopens the box has to restore its state through these calls. They run the separate
    // After timelines instead of TapFuta and GetQuorvane.
    box->__callTapFutaAfterTimeline();
    box->__callGetQuorvaneAfterTimeline();
    EXPECT_EQ(ranOn(box->getPopupDetails()), (std::vector<std::string>{"TapFutaAfter", "GetQuorvaneAfter"}));
}

TEST_F(BarnTest, TheChosenFileCloseUpFollowsNotificationsInStageThreeOnly) {
    struct Case {
        int stage;
        const char* file;
        int tag;
        std::vector<std::string> answered;
    };
    // The same two S03 names are posted in each case. The empty lists for stages 4 and 7 show that
    // choosing a file does not by itself make the close-up listen.
    const std::vector<Case> cases = {
        {3,
         "CCB/Games/Location/Barn/sub001Stage03Popup02.ccbi",
         tagOf(GamePlay::Stage03Tag::BarnSocket),
         {"SetTotte", "GetOmotya"}},
        {4, "CCB/Games/Location/Barn/sub001Stage04Popup02.ccbi", tagOf(GamePlay::Stage04Tag::BarnPuzzleBox), {}},
        {7, "CCB/Games/Location/Barn/sub001Stage07Popup03.ccbi", tagOf(GamePlay::Stage07Tag::BarnPicture), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        playStage(c.stage);
        driver->events().clear();
        auto* closeUp = open(Barn::BarnSubPopup02Layer::create(c.file, -132), 12);
        ASSERT_NE(closeUp, nullptr);
        EXPECT_TRUE(driver->log().contains("BarnSubPopup02Layer::initAsDetail"));
        post({"S03BarnSetTotte", "S03BarnGetOmotya"});
        EXPECT_EQ(ranOn(closeUp->getPopupDetails()), c.answered);
        ASSERT_TRUE(driver->tapTag(c.tag));
        EXPECT_EQ(owner->items.back(), c.tag);
        closeUp->hide();
        driver->step();
    }
    // A null file name and a file that does not exist both end in null, so callers must check the
    // result before opening it.
    EXPECT_EQ(Barn::BarnSubPopup02Layer::create(nullptr, -132), nullptr);
    EXPECT_EQ(Barn::BarnSubPopup02Layer::create("CCB/Games/Location/Barn/noSuchPopup.ccbi", -132), nullptr);
}

TEST_F(BarnTest, ThePapersBurnOnTheirNamesInWhateverStageAndReportWithTheCloseUp) {
    playStage(4);
    auto* papers = open(Barn::BarnSubPopup04Layer::create(-132), 11);
    ASSERT_NE(papers, nullptr);
    EXPECT_TRUE(driver->log().contains("BarnSubPopup04Layer::initAsDetail"));
    post({"S04BarnTapPaper01", "S04BarnTapPaper02"});
    post({"S04BarnTapPaper03"});
    EXPECT_EQ(ranOn(papers->getPopupDetails()), (std::vector<std::string>{"TapPaper01", "TapPaper02", "TapPaper03"}));
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->animes.empty(); }, 3 * 60));
    // The report carries the close-up itself, as the location layer's report carries the layer.
    EXPECT_EQ(owner->animes.front(), papers);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage04Tag::BarnPapers));
    EXPECT_EQ(owner->items.back(), 34);
    papers->hide();
    driver->step();

    // Another stage that opens it: the same names still reach it.
    playStage(2);
    driver->events().clear();
    papers = open(Barn::BarnSubPopup04Layer::create(-132), 11);
    ASSERT_NE(papers, nullptr);
    // The first two papers are restored to their burnt state while the third burns by
    // notification, so both ways must work together on one reopened close-up.
    papers->__callTapPaper01AfterTimeline();
    papers->__callTapPaper02AfterTimeline();
    post({"S04BarnTapPaper03"});
    EXPECT_EQ(ranOn(papers->getPopupDetails()),
              (std::vector<std::string>{"TapPaper01After", "TapPaper02After", "TapPaper03"}));
}

TEST_F(BarnTest, AnOpenRoomIsFoundByTagOnlyWhenItIsOfTheExpectedClass) {
    playStage(1);
    auto* room = open(Barn::BarnSub01Layer::create(), 10);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(common::childOfClass<Barn::BarnSub01Layer>(scene, 10, "test"), room);
    // The tag matches but the class does not, so the result is null with its own log line. An
    // absent tag also gives null but logs a different line, and the last argument is the prefix of
    // both.
    EXPECT_EQ(common::childOfClass<Barn::BarnSubPopup01Layer>(scene, 10, "test"), nullptr);
    EXPECT_TRUE(driver->log().contains("test: the child with tag 10 is not the layer expected; skipped"));
    EXPECT_EQ(common::childOfClass<Barn::BarnSubPopup01Layer>(scene, 11, "test"), nullptr);
    EXPECT_TRUE(driver->log().contains("test: no child with tag 11; skipped"));
}

// What a player sees in stage 1: the Barn with its sub-room open. The frame
// is written into the build tree; Ziru, the bag and the box stand out from
// the stall: hidden, a good share of the pixels around each one changes.
TEST_F(BarnTest, TheStageOneSubRoomShowsItsObjectsOverTheBarn) {
    ASSERT_NE(addBarn(1), nullptr);
    ASSERT_NE(open(Barn::BarnSub01Layer::create(), 10), nullptr);
    driver->step(2);
    const testing_support::Pixels frame = driver->readScreen();
    testing_support::writePng(std::string(GAME_SCREENSHOT_DIR) + "/barn-stage01-sub-room.png", frame);

    for (int tag : {20, 21, 22}) {
        SCOPED_TRACE(tag);
        engine::MenuItem* item = driver->findMenuItem(tag);
        ASSERT_NE(item, nullptr);
        const engine::Vec2 centre = driver->framePointOf(item);
        // Hiding one object and reading the screen again isolates its share of the picture. It is
        // shown again right after the reading, so the next object is compared with the full frame.
        item->setVisible(false);
        driver->step(1);
        const testing_support::Pixels without = driver->readScreen();
        item->setVisible(true);
        int changed = 0, seen = 0;
        // The offsets run from -50 to 50 in steps of 5, 21 each way, which makes 441 samples
        // around the centre.
        for (int dy = -50; dy <= 50; dy += 5) {
            for (int dx = -50; dx <= 50; dx += 5) {
                const int x = static_cast<int>(centre.x) + dx, y = static_cast<int>(centre.y) + dy;
                ++seen;
                if (frame.at(x, y) != without.at(x, y)) ++changed;
            }
        }
        // With 441 samples, seen / 3 is 147, so at least 148 of them must differ for the object to
        // count as visible.
        EXPECT_GT(changed, seen / 3) << "the object hardly shows over the room";
    }
}

}  // namespace
