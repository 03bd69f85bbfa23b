// Stage 6 played as a player would, through real taps: the witch's hall,
// the servant's quiz won with misses on the way and both mice, and the quiz
// lost at the fifth miss; the stage entered again with its mice found; and
// the player kept in the hall when an item's close-up closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizHeader.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayStage06Layer.h"
#include "GameTestNames.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using GamePlay::GamePlayStage06Layer;
using testing_support::findNode;

constexpr int kHall = GamePlay::kSubRoomTag;
constexpr int kServant = static_cast<int>(GamePlay::Stage06Tag::HallServant);
using testing_support::kLeftRoom;
using testing_support::kRightRoom;
constexpr const char* kMissSound = "Sounds/SE/se_hazure.mp3";
constexpr const char* kMouseFoundSound = "Sounds/SE/nezumiget.mp3";

class StageSix : public testing_support::StagePlaythrough<GamePlayStage06Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(6);
    }

    int step() const { return stage->getStep(); }
    int misses() const { return stage->getMisses(); }
    bool posted(const std::string& name) const { return driver->events().posted(name); }
    std::vector<std::string> ranOn(int roomTag) const {
        auto* room = dynamic_cast<common::LocationSubRoom*>(stage->getChildByTag(roomTag));
        std::vector<std::string> names;
        for (const auto& timeline : driver->events().timelines) {
            if (room != nullptr && timeline.ranOn(room->getSubLayer()) && timeline.found) {
                names.push_back(timeline.name);
            }
        }
        return names;
    }

    // An object of a room of the castle.
    void tapObject(int room, int tag) { ASSERT_TRUE(tapUnder(stage->getChildByTag(room), tag)) << tag; }
    // A room's empty space: its question card, which no object covers.
    void tapEmptySpace() {
        driver->tapAt(320, 400);
        driver->step(2);
    }
    void openRoom(int door) {
        tapObject(kHall, door);
        driver->stepSeconds(0.8);
    }

    void startInTheHall() {
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds)) << "the stage title never ended";
        EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage6-first-talk"); }), 0);  // "t001"
        driver->stepSeconds(0.3);
    }

    // A mouse: its line, then its profile with its own line, closed by its
    // back button.
    void takeMouse(int room, int tag) {
        tapObject(room, tag);
        EXPECT_GT(finishTalk(), 0);  // "GetNezumi01"
        EXPECT_GT(finishTalk(), 0);  // the profile's "GetNezumi02"
        EXPECT_NE(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
        tapBack();
        driver->stepSeconds(0.5);
    }

    // The servant offers the quiz; accepting it sets the quiz up behind the
    // black and starts it.
    void acceptTheQuiz() {
        tapObject(kHall, 21);
        EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchOga01"
        EXPECT_EQ(step(), 2);
        driver->stepSeconds(0.5);
        auto* offer = findNode<CastleOfWitch::QuizPlayConfPopup>(driver->runningScene());
        ASSERT_NE(offer, nullptr) << "the quiz was not offered";
        testing_support::captureScreen(*driver, "stage6-quiz-offer");
        ASSERT_TRUE(tapUnder(offer, CastleOfWitch::QuizPlayConfPopup::kAcceptTag));
        EXPECT_EQ(step(), 3);
        ASSERT_TRUE(driver->stepUntil([&] { return stage->isQuizActive(); }, 5 * kSeconds));
        ASSERT_NE(dynamic_cast<CastleOfWitch::QuizHeader*>(stage->getChildByTag(GamePlayStage06Layer::kQuizHeaderTag)),
                  nullptr);
        driver->stepSeconds(0.3);
    }

    // Whether a finger resting on the servant changes how she looks (a
    // pressed object darkens). The finger is then cancelled: nothing is
    // tapped.
    bool servantShowsAPress() {
        const engine::MenuItem* servant = itemUnder(stage->getChildByTag(kHall), kServant);
        if (servant == nullptr) {
            ADD_FAILURE() << "no servant in the hall";
            return false;
        }
        const engine::Vec2 at = driver->framePointOf(servant);
        const engine::Size size = servant->getContentSize();
        const testing_support::Pixels before = driver->readScreen();
        testing_support::Pixels pressed;
        driver->holdAndCancel(at.x, at.y, 2, [&] { pressed = driver->readScreen(); });
        driver->step(2);
        int changed = 0, seen = 0;
        for (float dy = -size.height / 3; dy <= size.height / 3; dy += 6) {
            for (float dx = -size.width / 3; dx <= size.width / 3; dx += 6) {
                const int x = static_cast<int>(at.x + dx), y = static_cast<int>(at.y + dy);
                ++seen;
                if (before.at(x, y) != pressed.at(x, y)) ++changed;
            }
        }
        return changed > seen / 4;
    }

    // A right answer: its object, the servant's talk, the next step.
    void answer(int room, int tag, int nextStep) {
        tapObject(room, tag);
        EXPECT_GT(finishTalk(), 0);
        EXPECT_EQ(step(), nextStep);
    }
};

TEST_F(StageSix, QuizWonWithMissesAndBothMice) {
    startInTheHall();
    testing_support::captureScreen(*driver, "stage6-hall");

    // Before the quiz nothing is a miss: empty space, a question's object.
    tapEmptySpace();
    tapObject(kHall, 22);
    EXPECT_EQ(misses(), 0);
    EXPECT_FALSE(driver->audio().playedEffect(kMissSound));
    takeMouse(kHall, 23);  // mouse 8, before the quiz
    EXPECT_TRUE(posted("S06COWS01DefaultTimelineNotNezumi"));
    EXPECT_TRUE(saved("GameCollection8OpenKey"));

    acceptTheQuiz();
    EXPECT_TRUE(posted("S06COWS01AfterTimelineNotNezumi"));
    testing_support::captureScreen(*driver, "stage6-quiz-on");

    // Question 1 in the left room, after a wrong object and empty space.
    openRoom(20);
    EXPECT_EQ(ranOn(kLeftRoom), std::vector<std::string>{"SetQuizu01"});
    tapObject(kLeftRoom, 32);
    EXPECT_EQ(misses(), 1);
    EXPECT_TRUE(driver->audio().playedEffect(kMissSound));
    tapEmptySpace();
    EXPECT_EQ(misses(), 2);
    testing_support::captureScreen(*driver, "stage6-two-misses");
    answer(kLeftRoom, 31, 4);  // "t002"
    EXPECT_TRUE(posted("S06COWS02TapQuizu01"));
    EXPECT_TRUE(posted("S06COWS01SetQuizuNotNezumi"));
    tapBack();

    // The servant, Ziru and the mice never count as misses.
    tapObject(kHall, 21);
    tapObject(kHall, 42);
    EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchZiru02"
    EXPECT_EQ(misses(), 2);

    answer(kHall, 22, 7);  // question 2: "t003"
    EXPECT_TRUE(posted("S06COWS01TapQuizuNotNezumi"));
    openRoom(20);
    EXPECT_EQ(ranOn(kLeftRoom).back(), "SetQuizu02");
    answer(kLeftRoom, 32, 9);  // question 3: "t004"
    tapBack();

    openRoom(30);
    EXPECT_EQ(ranOn(kRightRoom), std::vector<std::string>{"SetQuizu"});
    takeMouse(kRightRoom, 41);  // mouse 10, during the quiz
    EXPECT_TRUE(posted("S06COWS03SetQuizuNotNezumi"));
    EXPECT_EQ(misses(), 2);
    answer(kRightRoom, 40, 11);  // question 4: "t005"
    EXPECT_TRUE(posted("S06COWS02SetQuizu03"));
    EXPECT_TRUE(posted("S06COWS03TapQuizuNotNezumi"));
    tapBack();

    openRoom(20);
    EXPECT_EQ(ranOn(kLeftRoom).back(), "SetQuizu03");
    answer(kLeftRoom, 33, 16);  // question 5: "t006", then "t007" at once
    EXPECT_FALSE(stage->isQuizActive());
    tapEmptySpace();
    EXPECT_EQ(misses(), 2) << "the quiz is over";
    // The reward is mouse 12: the closing talk gives it with the found-mouse
    // sound, so the player hears of it before the stage ends.
    const auto mouseFoundSounds = [&] {
        const auto& played = driver->audio().effects;
        return std::count_if(played.begin(), played.end(),
                             [](const auto& effect) { return effect.path.ends_with(kMouseFoundSound); });
    };
    const auto soundsBefore = mouseFoundSounds();
    EXPECT_GT(finishTalk(), 0);  // "t007"
    EXPECT_GT(mouseFoundSounds(), soundsBefore) << "mouse 12 was given without a word";

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    testing_support::captureScreen(*driver, "stage6-stage-clear");
    for (const char* mouse : {"GameCollection8OpenKey", "GameCollection10OpenKey", "GameCollection12OpenKey"}) {
        EXPECT_TRUE(saved(mouse)) << mouse;
    }
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage7OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(common::DataManager::getInstance()->getGamePlayStage(), 7);
    expectNoErrorLogged();
}

// The servant answers a tap only until the quiz starts (her talk and its
// offer); while it runs a tap on her neither asks nor counts as a miss, so
// she must not darken under a finger as if the tap had been taken: a player
// would read the silence that follows as a tap the game dropped.
TEST_F(StageSix, TheServantLooksPressableOnlyWhileATapOnHerAnswers) {
    startInTheHall();
    EXPECT_TRUE(servantShowsAPress()) << "before the quiz";
    acceptTheQuiz();
    EXPECT_FALSE(servantShowsAPress()) << "during the quiz";
    tapObject(kHall, kServant);
    EXPECT_EQ(misses(), 0);
}

// Five misses, wherever they fall, lose the stage: no mouse 12.
TEST_F(StageSix, TheFifthMissLosesTheStage) {
    startInTheHall();
    acceptTheQuiz();
    auto* header = dynamic_cast<CastleOfWitch::QuizHeader*>(stage->getChildByTag(GamePlayStage06Layer::kQuizHeaderTag));
    ASSERT_NE(header, nullptr);
    openRoom(30);
    tapObject(kRightRoom, 40);  // question 4 out of turn
    tapEmptySpace();
    tapBack();
    tapObject(kHall, 22);  // question 2 out of turn
    tapEmptySpace();
    EXPECT_EQ(misses(), 4);
    // One more mark a miss.
    std::vector<std::string> marks;
    for (const auto& timeline : driver->events().timelines) {
        if (timeline.ranOn(header->getStrip()) && timeline.found) marks.push_back(timeline.name);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"SetNg01", "SetNg02", "SetNg03", "SetNg04"}));
    testing_support::captureScreen(*driver, "stage6-four-misses");
    tapEmptySpace();
    EXPECT_EQ(misses(), 5);
    EXPECT_FALSE(stage->isQuizActive());
    EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchOga02"
    // The black that closes the stage: the game-over scene's pictures are
    // decoded on the loader meanwhile, not as the scene is built.
    engine::TextureCache* textures = driver->director()->getTextureCache();
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    const int decodedBefore = textures->getMainThreadDecodes();
    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::GameOverScene"; }, 6 * kSeconds));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the game-over scene's set-up";
    testing_support::captureScreen(*driver, "stage6-game-over");
    EXPECT_FALSE(saved("GameCollection12OpenKey"));
    EXPECT_FALSE(saved("GameStage7OpenKey"));
}

// The miss marks gone from the screen: a miss still counts, and the marks
// it cannot show are logged.
TEST_F(StageSix, AMissWithoutTheMarksStillCounts) {
    startInTheHall();
    acceptTheQuiz();
    stage->removeChildByTag(GamePlayStage06Layer::kQuizHeaderTag);
    tapEmptySpace();
    EXPECT_EQ(misses(), 1);
    EXPECT_TRUE(driver->log().contains("GamePlayStage06Layer::__callBackMiss: no child with tag 26; skipped"));
}

// Entered again with both mice found, the hall, the quiz's hall and the
// right room show them gone, and the quiz starts over from no misses.
TEST_F(StageSix, EnteredAgainTheMiceFoundStayGone) {
    startInTheHall();
    EXPECT_TRUE(ranOn(kHall).empty()) << "a first entry shows the hall as its file has it";
    takeMouse(kHall, 23);
    acceptTheQuiz();
    openRoom(30);
    EXPECT_TRUE(ranOn(kRightRoom).empty());
    takeMouse(kRightRoom, 41);
    EXPECT_TRUE(posted("S06COWS03DefaultTimelineNotNezumi"));
    tapEmptySpace();
    ASSERT_EQ(misses(), 1);

    driver->events().clear();
    enterStage();
    startInTheHall();
    EXPECT_EQ(ranOn(kHall), std::vector<std::string>{"DefaultTimelineNotNezumi"});
    EXPECT_EQ(driver->findMenuItem(23), nullptr) << "mouse 8 is there again";
    acceptTheQuiz();
    EXPECT_EQ(misses(), 0);
    EXPECT_EQ(ranOn(kHall).back(), "AfterTimelineNotNezumi");
    openRoom(30);
    EXPECT_EQ(ranOn(kRightRoom), std::vector<std::string>{"DefaultTimelineNotNezumi"});
    EXPECT_EQ(driver->findMenuItem(41), nullptr) << "mouse 10 is there again";
}

// The stage has one place: an item's close-up opened from the header and
// closed brings no arrows back, and a tap where the right arrow was (it led
// to the Barn's picture behind the hall, out of the quiz's reach) leaves the
// player in the hall, where the servant still offers the quiz.
TEST_F(StageSix, AfterAnItemsCloseUpThePlayerStaysInTheHall) {
    startInTheHall();
    EXPECT_FALSE(stage->getFooter()->isVisible());
    ASSERT_TRUE(selectItem(1));
    ASSERT_TRUE(tapUnder(stage->getHeader(), 1));  // the bag's close-up
    driver->stepSeconds(0.5);
    ASSERT_TRUE(stage->isKeyItemPopupOpen());
    tapBack();
    driver->stepSeconds(0.3);
    ASSERT_FALSE(stage->isKeyItemPopupOpen());
    EXPECT_FALSE(stage->getFooter()->isVisible());

    for (const engine::Node* arrow : {static_cast<const engine::Node*>(stage->getFooter()->getRoot()->item002),
                                      static_cast<const engine::Node*>(stage->getFooter()->getRoot()->item001)}) {
        const engine::Vec2 at = driver->framePointOf(arrow);
        driver->noteNextInput("where a footer arrow would be");
        driver->tapAt(at.x, at.y);
        driver->step(2);
        EXPECT_EQ(stage->getLocationTag(), GamePlay::kLocationCastleOfWitch);
    }
    EXPECT_TRUE(stage->getChildByTag(GamePlay::kLocationCastleOfWitch)->isVisible());

    tapObject(kHall, 21);
    EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchOga01"
    EXPECT_EQ(step(), 2);
    driver->stepSeconds(0.5);
    EXPECT_NE(findNode<CastleOfWitch::QuizPlayConfPopup>(driver->runningScene()), nullptr) << "no quiz offered";
}

// The back key as a player presses it: out of a side room, as its back
// button does; in the hall, which has no way out, the back-to-title box as
// Home opens it, and the key again closes it as "no" does; over the quiz's
// question box, nothing.
TEST_F(StageSix, TheBackKeyLeavesARoomAndInTheHallAsksAboutTheTitle) {
    const auto box = [&] { return findNode<GamePlay::BackTopBox>(driver->runningScene()); };
    startInTheHall();
    openRoom(static_cast<int>(GamePlay::Stage06Tag::HallLeftDoor));
    ASSERT_NE(stage->getChildByTag(kLeftRoom), nullptr);
    driver->pressBack();
    driver->stepSeconds(0.3);
    EXPECT_EQ(stage->getChildByTag(kLeftRoom), nullptr) << "the left room stays open";
    EXPECT_EQ(box(), nullptr);
    ASSERT_NE(stage->getChildByTag(kHall), nullptr);

    driver->pressBack();
    driver->stepSeconds(0.3);
    ASSERT_NE(box(), nullptr) << "Back in the hall does nothing";
    EXPECT_NE(stage->getChildByTag(kHall), nullptr) << "Back took the hall away";
    driver->pressEscape();
    driver->stepSeconds(0.3);
    EXPECT_EQ(box(), nullptr);
    EXPECT_NE(stage->getChildByTag(kHall), nullptr);
    EXPECT_EQ(driver->currentSceneContent(), "GamePlay::GamePlayScene");

    tapObject(kHall, kServant);
    EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchOga01"
    driver->stepSeconds(0.5);
    ASSERT_NE(findNode<CastleOfWitch::QuizPlayConfPopup>(driver->runningScene()), nullptr);
    driver->pressBack();
    driver->stepSeconds(0.3);
    EXPECT_NE(findNode<CastleOfWitch::QuizPlayConfPopup>(driver->runningScene()), nullptr);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(step(), 2);
}

}  // namespace

namespace {

// The fade back into the quiz shows the hall long before it ends (at 2.8 s
// of the 3 s the taps are off, its cover is nearly clear): a door tapped
// then is not lost. It opens its room as the fade ends, and the next tap
// lands in that room, as the player meant; no miss is counted.
TEST_F(StageSix, ADoorTappedAsTheQuizFadesBackOpensItsRoom) {
    startInTheHall();
    tapObject(kHall, kServant);
    EXPECT_GT(finishTalk(), 0);  // "CastleOfWitchOga01"
    driver->stepSeconds(0.5);
    auto* offer = findNode<CastleOfWitch::QuizPlayConfPopup>(driver->runningScene());
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(tapUnder(offer, CastleOfWitch::QuizPlayConfPopup::kAcceptTag));
    driver->stepSeconds(2.8);
    ASSERT_FALSE(stage->isQuizActive()) << "the fade back has ended already";
    tapObject(kHall, static_cast<int>(GamePlay::Stage06Tag::HallLeftDoor));
    ASSERT_TRUE(driver->stepUntil([&] { return stage->isQuizActive(); }, kSeconds));
    driver->stepSeconds(0.8);
    EXPECT_NE(stage->getChildByTag(kLeftRoom), nullptr) << "the door tap was lost";
    EXPECT_EQ(misses(), 0);
}

}  // namespace
