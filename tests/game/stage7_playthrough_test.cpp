// Stage 7 played as a player would, through real taps: the witch's castle
// with its finds and mice, the mayor, the Barn's padlock and the chest, and
// on to each ending the finds lead to; and the stage entered again part-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/ClosetPopup.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Layer.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Games/EndingScene.h"
#include "GameAnswers.h"
#include "GameTestNames.h"
#include "engine/core/FileUtils.h"
#include "engine/core/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/ScenePictures.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using GamePlay::GamePlayStage07Layer;
using testing_support::findNode;

using testing_support::kBarn;
using testing_support::kLeftRoom;
using testing_support::kSubRoom;
using testing_support::kVillage;
using testing_support::kWitch;
constexpr int kCloseUp = 11;  // the padlock
using testing_support::kRightRoom;
constexpr int kCloset = 13;

// What the player gathers on the way.
struct Finds {
    bool closet;   // the closet key, then the shoes and the outfit
    bool perfume;  // the perfume
};

class StageSeven : public testing_support::StagePlaythrough<GamePlayStage07Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(7);
    }

    int step() const { return stage->getStep(); }
    bool posted(const std::string& name) const { return driver->events().posted(name); }

    // An object of a place, a room or a close-up, by the layer's tag.
    void tapObject(int layer, int tag) { ASSERT_TRUE(tapUnder(stage->getChildByTag(layer), tag)) << tag; }
    // The stage's objects by the names the game gives their tags.
    using Tag = GamePlay::Stage07Tag;
    void tapObject(int layer, Tag tag) { tapObject(layer, static_cast<int>(tag)); }
    bool tapIn(int location, Tag tag) { return tapInPlace(location, static_cast<int>(tag)); }
    void openRoom(Tag door) {
        tapObject(kSubRoom, door);
        driver->stepSeconds(0.8);
    }

    void takeMouse(int room, Tag tag) {
        tapObject(room, tag);
        EXPECT_GT(finishTalk(), 0);  // "GetNezumi01"
        EXPECT_GT(finishTalk(), 0);  // the profile's own line
        EXPECT_NE(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
        tapBack();
        driver->stepSeconds(0.5);
    }

    // From the stage title to the end of "t001", in the hall.
    void startInTheHall() {
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds)) << "the stage title never ended";
        EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage7-first-talk"); }), 0);
        driver->stepSeconds(0.3);
    }

    // The witch's castle's finds and both mice: the left room holds the
    // closet key, the right room the closet and the perfume.
    void gather(const Finds& finds) {
        ASSERT_EQ(stage->getLocationTag(), kWitch);
        openRoom(Tag::WitchLeftRoom);
        testing_support::captureScreen(*driver, "stage7-left-room");
        takeMouse(kLeftRoom, Tag::WitchLeftRoomMouse);
        EXPECT_TRUE(posted("S07COWS02GetNezumiTimeline"));
        if (finds.closet) {
            tapObject(kLeftRoom, Tag::WitchClosetKey);
            closeItemCloseUp();  // the closet key
            EXPECT_TRUE(posted("S07COWS02AfterTimeline"));
        }
        tapBack();
        openRoom(Tag::WitchRightRoom);
        takeMouse(kRightRoom, Tag::WitchRightRoomMouse);
        if (finds.perfume) {
            tapObject(kRightRoom, Tag::WitchPerfume);
            closeItemCloseUp();
            EXPECT_TRUE(posted("S07COWS03AfterTimeline"));
        }
        if (finds.closet) {
            // The closet stays shut without its key selected; opened, the
            // room draws it open with what is inside, then without it.
            const auto closetPicture = [](const char* name) {
                return std::string("Image/Generated/Games/Location/CastleOfWitch/sub003Stage07/") + name + ".png";
            };
            tapObject(kRightRoom, Tag::WitchCloset);
            EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchZiru01"
            EXPECT_FALSE(showsPicture(closetPicture("closetOpen")));
            ASSERT_TRUE(selectItem(GamePlayStage07Layer::kClosetKey));
            tapObject(kRightRoom, Tag::WitchCloset);
            EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchZiru02"
            EXPECT_TRUE(driver->audio().playedEffect("Sounds/SE/dial.mp3"));
            EXPECT_TRUE(showsPicture(closetPicture("closetOpen")));
            EXPECT_TRUE(showsPicture(closetPicture("closetOutfit")));
            EXPECT_TRUE(showsPicture(closetPicture("closetShoes")));
            tapObject(kRightRoom, Tag::WitchCloset);
            driver->stepSeconds(0.8);
            ASSERT_NE(stage->getChildByTag(kCloset), nullptr) << "no closet";
            testing_support::captureScreen(*driver, "stage7-closet");
            tapObject(kCloset, CastleOfWitch::ClosetPopup::kOutfitTag);
            closeItemCloseUp();
            EXPECT_EQ(stage->getBranch(), 0) << "the outfit alone";
            tapObject(kCloset, CastleOfWitch::ClosetPopup::kShoesTag);
            closeItemCloseUp();
            tapBack();  // the closet
            EXPECT_TRUE(showsPicture(closetPicture("closetOpen")));
            EXPECT_FALSE(showsPicture(closetPicture("closetOutfit")));
            EXPECT_FALSE(showsPicture(closetPicture("closetShoes")));
        }
        tapBack();  // the right room
        tapBack();  // the hall
        if (finds.closet && finds.perfume) {
            EXPECT_EQ(stage->getBranch(), 2) << "until the mayor is visited";
        }
    }

    // The mayor, the black, and on to the Barn's stall at step 7.
    void visitMayorAndEdy() {
        ASSERT_TRUE(moveTo(kVillage));
        EXPECT_GT(finishTalk(), 0);  // "t002-1"
        EXPECT_EQ(step(), 4);
        ASSERT_TRUE(tapIn(kVillage, Tag::VillageMayor));
        EXPECT_GT(finishTalk(), 0);  // "t002-2"
        EXPECT_EQ(step(), 5);
        driver->stepSeconds(4.5);
        EXPECT_GT(finishTalk(), 0);  // "t002-3"
        EXPECT_EQ(step(), 6);
        ASSERT_TRUE(moveTo(kBarn));
        ASSERT_TRUE(tapIn(kBarn, Tag::BarnStall));
        driver->stepSeconds(0.8);
        // The locked box and the cupboard open only at step 7.
        tapObject(kSubRoom, Tag::BarnPadlockedBox);
        tapObject(kSubRoom, Tag::BarnShelf);
        driver->stepSeconds(0.5);
        EXPECT_EQ(stage->getChildByTag(kCloseUp), nullptr);
        tapObject(kSubRoom, Tag::BarnEdy);
        EXPECT_GT(finishTalk(), 0);  // "t003"
        EXPECT_EQ(step(), 7);
    }

    // The padlock dialled, its key taken, and the chest opened with it.
    void openTheBox() {
        takeThePadlockKey();
        driver->log().clear();
        ASSERT_TRUE(selectItem(GamePlayStage07Layer::kPadlockKey));
        ASSERT_TRUE(tapIn(kBarn, Tag::BarnChest));  // locked
        EXPECT_TRUE(posted("S07BarnAfterTimeline"));
    }

    // The padlock dialled open (then `onLockOpen`), its key taken, the key's
    // talk, and out of the stall at step 9.
    void takeThePadlockKey(const std::function<void()>& onLockOpen = {}) {
        tapObject(kSubRoom, Tag::BarnPadlockedBox);
        driver->stepSeconds(0.8);
        auto* padlock = findNode<Barn::BarnKeyBox>(driver->runningScene());
        ASSERT_NE(padlock, nullptr);
        testing_support::captureScreen(*driver, "stage7-padlock");
        for (int dial = 1; dial <= Barn::BarnKeyBox::kDials; ++dial) {
            for (int tap = 0; tap < answers::barnPadlockCombination[static_cast<std::size_t>(dial - 1)]; ++tap) {
                tapObject(kCloseUp, Barn::BarnKeyBox::kFirstDialTag + dial - 1);
            }
        }
        driver->stepSeconds(1.0);
        if (onLockOpen) onLockOpen();
        tapObject(kCloseUp, Barn::BarnKeyBox::kKeyTag);
        EXPECT_GT(finishTalk(), 0);  // the key's line
        EXPECT_EQ(step(), 7) << "the step waits for the key's close-up to close";
        tapBack();
        EXPECT_GT(finishTalk(), 0);  // "t004"
        EXPECT_EQ(step(), 9);
        tapBack();  // out of the stall
        driver->stepSeconds(0.5);
        EXPECT_FALSE(stage->getFooter()->isVisible()) << "the chest is the way on";
    }

    // Everything up to the chest, with those finds; then the story's talks,
    // which must be those given, in order, and the ending scene.
    void playToTheEnd(const Finds& finds, int branch, const std::vector<std::string>& talks,
                      const std::function<void()>& beforeTheBox = {}, const std::function<void()>& atFarewell = {}) {
        startInTheHall();
        if (beforeTheBox) beforeTheBox();
        gather(finds);
        visitMayorAndEdy();
        openTheBox();
        EXPECT_EQ(stage->getBranch(), branch);
        for (const std::string& key : talks) {
            SCOPED_TRACE(key);
            ASSERT_GT(finishTalk([&] {
                          // The one talk of three: the mayor between Philippe and Anri.
                          if (key == "t007-a") testing_support::captureScreen(*driver, "stage7-talk-of-three");
                          if (key.starts_with("t007") && atFarewell) atFarewell();
                      }),
                      0);
        }
        ASSERT_TRUE(driver->stepUntil([&] { return driver->destination() == "Ending::EndingScene"; }, 8 * kSeconds));
        EXPECT_EQ(storyTalks(), talks);
        EXPECT_EQ(savedNumber("GameStatusKey"), 2);
        EXPECT_TRUE(saved("GameCollection9OpenKey"));
        EXPECT_TRUE(saved("GameCollection11OpenKey"));
    }

    // The keys of the stage's story talks ("t..."), in the order they began,
    // since the log was last cleared (the stage and the dialogue box both log
    // a talk's key as it starts).
    std::vector<std::string> storyTalks() const {
        std::vector<std::string> keys;
        constexpr std::string_view kKeyLine = "objectForKeyName[t";
        for (const std::string& line : driver->log().lines()) {
            const auto at = line.find(kKeyLine);
            if (at == std::string::npos) continue;
            const auto from = at + kKeyLine.size() - 1;
            std::string key = line.substr(from, line.find(']', from) - from);
            if (keys.empty() || keys.back() != key) keys.push_back(std::move(key));
        }
        return keys;
    }

    Ending::EndingScene* ending() const {
        return dynamic_cast<Ending::EndingScene*>(driver->runningScene()->getChildren().at(0));
    }
};

TEST_F(StageSeven, EveryFindAndAllTwelveMiceLeadToTheSecretEnding) {
    auto* data = common::DataManager::getInstance();
    for (int mouse = 1; mouse <= 12; ++mouse) data->setCollectionFlag(mouse, mouse != 9 && mouse != 11);
    enterStage();
    playToTheEnd({true, true}, 3, {"t005-1", "t005-2", "t005-3", "t006-1-a", "t006-2-a", "t007-a"});
    driver->stepSeconds(4);  // the first page and its first line
    testing_support::captureScreen(*driver, "stage7-secret-ending");
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(ending()->getEndingKind(), 2);
    EXPECT_TRUE(ending()->secretFollows());
    expectNoErrorLogged();
}

TEST_F(StageSeven, EveryFindWithoutAllTheMiceLeadsToTheGoodEnding) {
    playToTheEnd({true, true}, 3, {"t005-1", "t005-2", "t005-3", "t006-1-a", "t006-2-a", "t007-a"});
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(ending()->getEndingKind(), 2);
    EXPECT_FALSE(ending()->secretFollows());
}

// Pictures shown for a while go once done with, not at the stage's end: the
// title's sheet and backdrop once the title has been shown, the profiles of
// the stage's two mice (cut out of their sheet, never held whole) once the
// village's verdict leaves no mouse to find, with the rooms and close-ups
// not on screen (before the ending's pictures are decoded), the text box,
// talkers and the rest once the ending shows. The ending is still built
// without a decode on the main thread.
TEST_F(StageSeven, TheTitleTheProfilesAndTheTalksGoOnceDoneWith) {
    closeSweep->setRealRequests(false);  // its box would decode here
    engine::TextureCache* textures = driver->director()->getTextureCache();
    const std::string sheet = engine::FileUtils::getInstance()->fullPathForFilename(common::kProfileSheetPicture);
    const std::vector<std::string> profiles{
        engine::TextureCache::cutKey(sheet, common::profileFrameOf(GamePlayStage07Layer::kPerfumeRoomMouse)),
        engine::TextureCache::cutKey(sheet, common::profileFrameOf(GamePlayStage07Layer::kClosetRoomMouse))};
    auto anyProfile = [&] {
        return std::any_of(profiles.begin(), profiles.end(),
                           [&](const std::string& key) { return textures->getTextureForKey(key) != nullptr; });
    };
    auto allProfiles = [&] {
        return std::all_of(profiles.begin(), profiles.end(),
                           [&](const std::string& key) { return textures->getTextureForKey(key) != nullptr; });
    };
    int decodedBefore = 0;
    playToTheEnd(
        {true, true}, 3, {"t005-1", "t005-2", "t005-3", "t006-1-a", "t006-2-a", "t007-a"},
        [&] {
            for (const std::string& picture : engine::scenefile::picturesNamedIn({common::kStageTitleFile})) {
                EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture;
            }
            ASSERT_TRUE(driver->stepUntilLoaderIdle());
            ASSERT_TRUE(allProfiles());
            EXPECT_EQ(textures->getTextureForKey(sheet), nullptr) << "the whole sheet is held";
        },
        [&] {
            EXPECT_FALSE(anyProfile());
            // The rooms and close-ups not on screen go before the ending's
            // pictures come, and those come while the farewell is told.
            const std::vector<std::string> story =
                engine::scenefile::picturesNamedIn({"CCB/Games/Scenario/GoodEnd.ccbi"});
            ASSERT_TRUE(driver->stepUntil(
                [&] {
                    return std::all_of(story.begin(), story.end(), [&](const std::string& picture) {
                        return textures->getTextureForKey(picture) != nullptr;
                    });
                },
                2 * kSeconds));
            for (const std::string& picture : engine::scenefile::picturesNamedIn(GamePlay::closeUpFilesOf(7))) {
                const engine::Texture2D* texture = textures->getTextureForKey(picture);
                EXPECT_TRUE(texture == nullptr || texture->getReferenceCount() > 1)
                    << picture << " stood beside the ending's pictures";
            }
            decodedBefore = textures->getMainThreadDecodes();
        });
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);

    // No stage follows the ending without a loading trip: once the fade into
    // it has ended, the stage's text box, talkers and close-ups go (a few a
    // frame), while the story's own pictures stay.
    const std::vector<std::string> talks = common::textBoxPicturesFor(7);
    const std::vector<std::string> closeUps = engine::scenefile::picturesNamedIn(GamePlay::closeUpFilesOf(7));
    const std::vector<std::string> story = engine::scenefile::picturesNamedIn({"CCB/Games/Scenario/GoodEnd.ccbi"});
    ASSERT_FALSE(closeUps.empty());
    ASSERT_FALSE(story.empty());
    driver->step(kSeconds);
    for (const auto* pictures : {&talks, &closeUps}) {
        for (const std::string& picture : *pictures) {
            if (std::find(story.begin(), story.end(), picture) != story.end()) continue;
            EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture << " outlived the stage";
        }
    }
    for (const std::string& picture : story) EXPECT_NE(textures->getTextureForKey(picture), nullptr) << picture;
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
}

TEST_F(StageSeven, TheClosetWithoutThePerfumeLeadsToEndingZero) {
    playToTheEnd({true, false}, 1, {"t005-1", "t005-2", "t006-1-a", "t006-2-c"});
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(ending()->getEndingKind(), 0);
}

TEST_F(StageSeven, ThePerfumeWithoutTheClosetLeadsToEndingOne) {
    playToTheEnd({false, true}, 0, {"t005-1", "t006-1-b", "t006-2-b"});
    driver->stepSeconds(4);  // the first page and its first line
    testing_support::captureScreen(*driver, "stage7-bad-ending");
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(ending()->getEndingKind(), 1);
}

// Left part-way with both mice, the perfume and the closet key, and entered
// again from that save: the story starts over from "t001" with no finds
// counted, the header holds what it held, and the rooms open with their
// mice gone and their finds back.
TEST_F(StageSeven, EnteredAgainPartWayTheMiceStayGoneAndTheFindsComeBack) {
    startInTheHall();
    gather({false, true});
    ASSERT_TRUE(tapIn(kWitch, Tag::WitchHall));  // back
    driver->stepSeconds(0.8);
    openRoom(Tag::WitchLeftRoom);
    tapObject(kLeftRoom, Tag::WitchClosetKey);
    closeItemCloseUp();  // the closet key
    tapBack();

    driver->log().clear();
    enterStage();
    startInTheHall();
    EXPECT_EQ(storyTalks(), std::vector<std::string>{"t001"});
    EXPECT_EQ(stage->getBranch(), 0);
    const std::vector<int> held = {1, GamePlayStage07Layer::kPerfume, GamePlayStage07Layer::kClosetKey, 99, 99};
    for (int column = 1; column <= common::DataManager::kHeaderColumnCount; ++column) {
        EXPECT_EQ(stage->getHeader()->getKeyItemTag(column), held[static_cast<std::size_t>(column - 1)]) << column;
    }
    EXPECT_TRUE(saved("GameCollection9OpenKey"));
    EXPECT_TRUE(saved("GameCollection11OpenKey"));

    openRoom(Tag::WitchLeftRoom);
    EXPECT_EQ(driver->findMenuItem(31), nullptr) << "mouse 11 is there again";
    EXPECT_NE(driver->findMenuItem(32), nullptr) << "the closet key is not offered again";
    tapBack();
    openRoom(Tag::WitchRightRoom);
    EXPECT_EQ(driver->findMenuItem(42), nullptr) << "mouse 9 is there again";
    EXPECT_NE(driver->findMenuItem(41), nullptr) << "the perfume is not offered again";
    testing_support::captureScreen(*driver, "stage7-entered-again-right-room");
}

// The padlocked box in the stall shows its padlock open from the moment
// it opens: behind its close-up, with Ziru still there, and on every visit
// after the key's talk, Ziru gone as that talk left the stall.
TEST_F(StageSeven, TheStallsPadlockShowsOpenOnceOpened) {
    const std::string openBox = "Image/Generated/Games/Location/Barn/sub001Stage07/lockedBoxOpen.png";
    const std::string ziru = "Image/Generated/Games/Location/Barn/sub001Stage07/ziru.png";
    startInTheHall();
    tapBack();  // the hall
    visitMayorAndEdy();
    EXPECT_FALSE(showsPicture(openBox));
    takeThePadlockKey([&] {
        EXPECT_TRUE(showsPicture(openBox));
        EXPECT_TRUE(showsPicture(ziru));
    });
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(tapIn(kBarn, Tag::BarnStall));
        driver->stepSeconds(0.8);
        EXPECT_TRUE(showsPicture(openBox));
        EXPECT_FALSE(showsPicture(ziru));
        tapBack();
        driver->stepSeconds(0.5);
    }
}

// Branch 2 (every find but no mayor) never reaches the end in play: the
// mayor's visit is compulsory and recomputes it. Called directly it gives
// ending 0.
TEST_F(StageSeven, BranchTwoCalledDirectlyGivesEndingZero) {
    stage->callEnding(2);
    ASSERT_TRUE(driver->stepUntil([&] { return driver->destination() == "Ending::EndingScene"; }, 4 * kSeconds));
    ASSERT_NE(ending(), nullptr);
    EXPECT_EQ(ending()->getEndingKind(), 0);
}

}  // namespace
