// The prologue and the endings, told through real taps: the rows of each
// line revealed in turn, the arrow and the tap per line, taps that come
// while no line is read, where each story leads, the seen-marks and music of
// the endings, and what damaged story files leave the player with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/Scenario/CCBScenario.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Names.h"
#include "Classes/Views/Scene/Games/EndingScene.h"
#include "Classes/Views/Scene/Games/PrologueScene.h"
#include "Classes/Views/Scene/Games/ResultScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "GameTestNames.h"
#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "game/ReplacedFiles.h"
#include "game/RouterWatch.h"
#include "game/ScreenCapture.h"
#include "support/game/GameDriver.h"

using testing_support::GameDriver;

namespace {

using testing_support::kFrames;
// A tap every 0.4 s: quicker than a row's reveal, so that every reveal gets
// a tap, the last row's too.
constexpr int kQuickTaps = 24;
using testing_support::kBadEndMusic;
using testing_support::kPrologueMusic;
constexpr const char* kGoodEndMusic = "Sounds/BGM/Scenario/goodend.mp3";
using testing_support::kSecretEndMusic;

using testing_support::data;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The rows of every line of a scenario text file, page by page as the
// table of lines gives them, each line's rows joined by " / ".
std::vector<std::string> linesOf(const std::string& file, const std::vector<int>& linesPerPage) {
    const engine::ValueMap text = engine::FileUtils::getInstance()->getValueMapFromFile(file);
    std::vector<std::string> lines;
    for (std::size_t page = 1; page <= linesPerPage.size(); ++page) {
        for (int line = 1; line <= linesPerPage[page - 1]; ++line) {
            const std::string key = "page0" + std::to_string(page) + "_" + std::to_string(line);
            const engine::ValueMap& rows = text.at(key).asValueMap();
            std::string joined;
            for (std::size_t row = 1; row <= rows.size(); ++row) {
                if (!joined.empty()) joined += " / ";
                joined += rows.at("item0" + std::to_string(row)).asString();
            }
            lines.push_back(joined);
        }
    }
    return lines;
}

// Every label text under a node.
void collectTexts(engine::Node* node, std::vector<std::string>& texts) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) texts.push_back(label->getString());
    for (engine::Node* child : node->getChildren()) collectTexts(child, texts);
}

// A story file of quick pages: a text layer and, for each page, a start
// and an end timeline of 0.2 s; the end of page allEndPage (and of no other)
// ends the story.
std::string quickStoryFile(int pages, int allEndPage) {
    std::string sequences;
    for (int page = 1; page <= pages; ++page) {
        const std::string name = "proText0" + std::to_string(page);
        const char* end = page == allEndPage ? "callbackAnimeAllEnd" : "callbackAnimeEnd";
        sequences += std::string(sequences.empty() ? "" : ",") + R"({"name": ")" + name +
                     R"(Start", "duration": 0.2, "callbacks": [{"time": 0.2, "name": "callbackAnimeStart"}]},)" +
                     R"({"name": ")" + name + R"(End", "duration": 0.2, "callbacks": [{"time": 0.2, "name": ")" + end +
                     R"("}]})";
    }
    return R"({"root": {"class": "mainLayer", "children": [{"class": "CCLayer", "member": {"name": "textLayer"}}]},
               "sequences": [)" +
           sequences + "]}";
}

class StoryScenes : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Sounds::stopBgm();
        driver->runScene(engine::Scene::create());
    }
    void TearDown() override {
        forgetStory();
        GameTest::TearDown();
    }
    void forgetStory() {
        if (story != nullptr) story->release();
        story = nullptr;
    }

    // Shows the story's scene at once, as it is when the fade into it has
    // ended; the story layer is kept for the test.
    template <class T>
    T* show(engine::Scene* scene) {
        auto* layer = testing_support::contentOf<T>(scene);
        EXPECT_NE(layer, nullptr);
        if (layer == nullptr) return nullptr;
        forgetStory();
        story = layer;
        story->retain();
        driver->runScene(scene);
        return layer;
    }
    Prologue::PrologueScene* showPrologue() {
        return show<Prologue::PrologueScene>(Prologue::PrologueScene::createScene());
    }
    Ending::EndingScene* showEnding(int status) {
        return show<Ending::EndingScene>(Ending::EndingScene::createScene(status));
    }

    bool arrowShown() const {
        Scenario::CCBScenarioText* text = story->getTextNode();
        return text != nullptr && text->nextAllow != nullptr && text->nextAllow->isVisible();
    }
    // The rows shown, joined by " / ".
    std::string shownLine() const {
        Scenario::CCBScenarioText* text = story->getTextNode();
        std::string joined;
        for (engine::Label* label : {text->Label001, text->Label002, text->Label003}) {
            if (label == nullptr || !label->isVisible()) continue;
            if (!joined.empty()) joined += " / ";
            joined += label->getString();
        }
        return joined;
    }

    // Taps whenever the arrow asks for it until done() holds; the lines
    // shown at each arrow. Fails the test when done() does not come.
    std::vector<std::string> tellUntil(const std::function<bool()>& done, double maxSeconds = 90) {
        std::vector<std::string> lines;
        for (int frame = 0; frame < maxSeconds * kFrames; ++frame) {
            if (done()) return lines;
            if (arrowShown()) {
                lines.push_back(shownLine());
                tap();
            }
            driver->step();
        }
        ADD_FAILURE() << "the story did not get there in " << maxSeconds << " s";
        return lines;
    }
    void tap() { driver->tapAt(320, 568); }
    // Taps the middle of the screen every period frames, whatever shows,
    // as an impatient player does, until done() holds (checked before each
    // frame); the line shown each time the arrow comes, also handed to
    // onArrow with its number from 0. Fails the test when done() does not
    // come.
    std::vector<std::string> tapEvery(int period, const std::function<bool()>& done, double maxSeconds = 90,
                                      const std::function<void(std::size_t)>& onArrow = {}) {
        std::vector<std::string> lines;
        bool arrowWasShown = false;
        for (int frame = 0; frame < maxSeconds * kFrames; ++frame) {
            if (done()) return lines;
            const bool shown = arrowShown();
            if (shown && !arrowWasShown) {
                lines.push_back(shownLine());
                if (onArrow) onArrow(lines.size() - 1);
            }
            arrowWasShown = shown;
            if (frame % period == 0) tap();
            driver->step();
        }
        ADD_FAILURE() << "the story did not get there in " << maxSeconds << " s";
        return lines;
    }
    bool stepUntilRan(const std::string& timeline, double seconds = 5) {
        return driver->stepUntil([&] { return driver->events().ran(timeline); }, static_cast<int>(seconds * kFrames));
    }
    int timelineRuns(const std::string& name) const {
        int count = 0;
        for (const std::string& ran : driver->events().timelineNames()) count += ran == name;
        return count;
    }
    int musicStarts(const std::string& file) const {
        int count = 0;
        for (const auto& played : driver->audio().music) count += endsWith(played.path, file);
        return count;
    }
    int effectStops() const {
        int count = 0;
        for (const std::string& call : driver->audio().calls) count += call == "stopAllEffects";
        return count;
    }
    std::function<bool()> reached(const std::string& destination) {
        return [this, destination] { return driver->destination() == destination; };
    }

    Scenario::StoryScene* story = nullptr;  // retained by the test
};

// The whole prologue: every line of the text file in the order of the
// table, one tap each; then stage 1's play scene on a first play, the stage
// select (through the loading scene) when it is seen again. One test per
// case: each walk takes a minute of game time.
struct PrologueCase {
    int highestStage;
    int destination;  // the loading scene's destination, or -1 for the play scene at once
    const char* reached;
};

class PrologueWalk : public StoryScenes, public ::testing::WithParamInterface<PrologueCase> {};

TEST_P(PrologueWalk, IsToldLineByLineAndLeadsOnByTheStageReached) {
    const PrologueCase& c = GetParam();
    const std::vector<std::string> expected = linesOf("Games/PrologueText.plist", {2, 1, 1, 1, 1, 2});
    data()->setGameStage(c.highestStage);
    data()->setGamePlayStage(1);
    Sounds::playBgmGeneral();
    driver->audio().clear();
    engine::TextureCache* textures = driver->director()->getTextureCache();
    const int handledBefore = textures->getLoaderStats().requestsHandled;
    ASSERT_NE(showPrologue(), nullptr);
    EXPECT_EQ(Sounds::getBgmId(), 6) << "the prologue's own music on entry";
    EXPECT_EQ(musicStarts(kPrologueMusic), 1);
    // On a first play the first stage's pictures are decoded while the
    // story is read, not in the frame that builds its play scene.
    driver->step();
    const int asked = textures->getPendingRequestCount() + textures->getLoaderStats().requestsHandled - handledBefore;
    EXPECT_EQ(asked > 0, c.destination == -1) << asked;

    int leftFor = -2;
    const std::vector<std::string> lines = tellUntil([&] {
        if (auto* loading = testing_support::contentOf<Loading::LoadingScene>(driver->runningScene())) {
            leftFor = loading->getDestinationTag();
        } else if (driver->destination() == "GamePlay::GamePlayScene") {
            leftFor = -1;
        }
        return leftFor != -2;
    });
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(leftFor, c.destination);
    EXPECT_GE(effectStops(), 1) << "the effects are stopped as the prologue ends";

    // Each page's start and end once, each row revealed once per line.
    for (int page = 1; page <= 6; ++page) {
        EXPECT_EQ(timelineRuns("proText0" + std::to_string(page) + "Start"), 1) << page;
        EXPECT_EQ(timelineRuns("proText0" + std::to_string(page) + "End"), 1) << page;
    }
    EXPECT_EQ(timelineRuns("readLabel01"), 8);
    EXPECT_EQ(timelineRuns("readLabel04"), 0);
    EXPECT_TRUE(driver->stepUntil(reached(c.reached), 3 * kFrames)) << driver->destination();
}

INSTANTIATE_TEST_SUITE_P(StoryScenes, PrologueWalk,
                         ::testing::Values(PrologueCase{1, -1, "GamePlay::GamePlayScene"},
                                           PrologueCase{4, Loading::stageSelectTag, "StageSelect::StageSelectScene"}),
                         [](const auto& info) { return info.param.highestStage == 1 ? "FirstPlay" : "Replay"; });

// Taps count only while a line is read: not before the first page, nor
// while a page's pictures come or go; a tap while rows are still being
// revealed is taken but changes nothing.
TEST_F(StoryScenes, TapsOutsideReadingAreIgnoredAndATapDuringARevealIsDropped) {
    data()->setGameStage(1);
    Prologue::PrologueScene* prologue = showPrologue();
    ASSERT_NE(prologue, nullptr);
    auto tapsTaken = [&] { return driver->log().count("PrologueScene::onTouchEnded"); };

    driver->stepSeconds(1.0);
    tap();
    EXPECT_EQ(prologue->getPage(), 0);
    ASSERT_TRUE(stepUntilRan("proText01Start"));
    driver->stepSeconds(0.5);
    tap();
    EXPECT_EQ(tapsTaken(), 0) << "before the first page and during its start timeline";

    // Page 1, line 1 has three rows: a tap during each reveal, the last
    // one's too, changes nothing; all of them come, then the arrow.
    for (int row = 1; row <= 3; ++row) {
        ASSERT_TRUE(stepUntilRan("readLabel0" + std::to_string(row))) << row;
        driver->step(5);
        tap();
        EXPECT_EQ(tapsTaken(), row);
        EXPECT_FALSE(arrowShown());
        EXPECT_EQ(prologue->getLine(), 1) << row;
    }
    ASSERT_TRUE(driver->stepUntil([&] { return arrowShown(); }, 3 * kFrames));
    EXPECT_EQ(timelineRuns("readLabel01"), 1);
    EXPECT_EQ(timelineRuns("readLabel02"), 1);
    EXPECT_EQ(timelineRuns("readLabel03"), 1);
    EXPECT_EQ(prologue->getLine(), 1);
    const std::vector<std::string> expected = linesOf("Games/PrologueText.plist", {2, 1});
    EXPECT_EQ(shownLine(), expected[0]);

    // Page 1 has two lines: the first tap brings line 2, the second ends
    // the page. A tap during line 2's last reveal neither ends the page
    // nor leaves a row of it to reveal on the next.
    driver->events().clear();
    tap();
    EXPECT_EQ(prologue->getLine(), 2);
    ASSERT_TRUE(stepUntilRan("readLabel02"));  // line 2 has two rows
    driver->step(5);
    tap();
    EXPECT_FALSE(prologue->isPageEnding());
    ASSERT_TRUE(driver->stepUntil([&] { return arrowShown(); }, 3 * kFrames));
    EXPECT_EQ(shownLine(), expected[1]);
    EXPECT_FALSE(prologue->isPageEnding());
    tap();
    EXPECT_TRUE(prologue->isPageEnding());
    EXPECT_FALSE(prologue->isInputEnabled());
    EXPECT_EQ(prologue->getPage(), 2);
    EXPECT_TRUE(driver->events().ran("proText01End"));
    driver->step(10);
    const int taken = tapsTaken();
    tap();
    EXPECT_EQ(tapsTaken(), taken) << "during the end timeline";
    ASSERT_TRUE(stepUntilRan("proText02Start"));
    ASSERT_TRUE(driver->stepUntil([&] { return arrowShown(); }, 3 * kFrames));
    EXPECT_EQ(shownLine(), expected[2]) << "page 2 shows its whole line";
}

// A press that begins while a row is revealed is a tap during the reveal,
// however long the finger stays down: lifted after the line is all out,
// it does not skip the line the player has barely seen.
TEST_F(StoryScenes, APressBegunDuringARevealIsDroppedWhereverItEnds) {
    data()->setGameStage(1);
    Prologue::PrologueScene* prologue = showPrologue();
    ASSERT_NE(prologue, nullptr);
    ASSERT_TRUE(stepUntilRan("readLabel02"));
    driver->step(5);
    driver->tapAt(320, 568, 2 * kFrames);  // lifted once every row is out
    EXPECT_TRUE(arrowShown());
    EXPECT_EQ(prologue->getLine(), 1);
    tap();
    EXPECT_EQ(prologue->getLine(), 2);
}

// An impatient player taps every 0.4 s through the prologue of a first
// play, and on into stage 1 until the bag is taken: every line is shown
// whole once, the prologue ends once, and one play scene is built, entered
// and told of its start.
TEST_F(StoryScenes, QuickTapsTellTheFirstPrologueOnceIntoOnePlayScene) {
    data()->setGameStage(1);
    data()->setGamePlayStage(1);
    ASSERT_NE(showPrologue(), nullptr);
    // Page 2, pictured for a person to look at: its line is there whole.
    const auto picturePage2 = [&](std::size_t line) {
        if (line == 2) testing_support::captureScreen(*driver, "prologue-quick-taps-page2");
    };
    const std::vector<std::string> lines = tapEvery(
        kQuickTaps, [&] { return driver->destination() == "GamePlay::GamePlayScene"; }, 90, picturePage2);
    EXPECT_EQ(lines, linesOf("Games/PrologueText.plist", {2, 1, 1, 1, 1, 2}));

    // The stage's first talk tapped through as quickly, then the bag,
    // whose notification reaches the stage's rooms.
    for (int frame = 0; frame < 40 * kFrames && !driver->events().posted("S01BarnGetBagTimeline"); ++frame) {
        if (frame % kQuickTaps == 0 && !driver->tapTag(GamePlay::Stage01Tag::Bag)) driver->tapAt(320, 1000);
        driver->step();
    }
    EXPECT_TRUE(driver->events().posted("S01BarnGetBagTimeline"));
    driver->stepSeconds(2.0);

    EXPECT_EQ(driver->log().count("GamePlayScene::init!!"), 1);
    EXPECT_EQ(driver->log().count("GamePlayScene::onEnterTransitionDidFinish"), 1);
    EXPECT_EQ(driver->log().count("PrologueScene: the story has ended already"), 0);
    int fades = 0;
    for (const auto& change : driver->sceneChanges()) fades += change.sceneClass == "engine::TransitionFade";
    EXPECT_EQ(fades, 1);
    EXPECT_EQ(driver->currentSceneContent(), "GamePlay::GamePlayScene");
    // No loading trip follows the first prologue: its pages go all the
    // same, rather than stay through the first stage.
    auto* textures = driver->director()->getTextureCache();
    for (const std::string& picture : engine::scenefile::picturesNamedIn({Prologue::PrologueScene::kStoryFile})) {
        EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture;
    }
}

// On a first play the prologue leads into stage 1 without a trip: while
// the story is read the loader decodes what the stage opens with, kept as
// a trip keeps it, so that a sweep meanwhile takes none of it and the play
// scene's set-up decodes no file on the main thread.
TEST_F(StoryScenes, TheFirstPrologueKeepsWhatStageOneOpensWithThroughASweep) {
    data()->setGameStage(1);
    data()->setGamePlayStage(1);
    ASSERT_NE(showPrologue(), nullptr);
    ASSERT_TRUE(driver->stepUntilLoaderIdle());
    common::dropUnusedPictures();
    auto* textures = driver->director()->getTextureCache();
    const int decodedBefore = textures->getMainThreadDecodes();
    tellUntil([&] { return driver->destination() == "GamePlay::GamePlayScene"; });
    driver->stepSeconds(2.0);
    EXPECT_EQ(driver->currentSceneContent(), "GamePlay::GamePlayScene");
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
}

// Each ending from the status the last stage chose: the seen-mark, its
// music, its lines in order, and the scene it ends in after a 3.5 s fade.
// The secret ending (status 3) has a test of its own below.
struct EndingCase {
    int status;
    const char* firstCaption;  // tells the story files apart
    const char* textFile;
    std::vector<int> linesPerPage;
    const char* music;
    const char* result;
};

class EndingWalk : public StoryScenes, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingWalk, IsToldToItsResultScene) {
    const EndingCase& c = GetParam();
    const bool bad = c.status < 2;
    Sounds::playBgmLocation(5);
    Ending::EndingScene* ending = showEnding(c.status);
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(ending->getEndingKind(), c.status);
    EXPECT_FALSE(ending->secretFollows());
    std::vector<std::string> texts;
    collectTexts(ending->getStoryNode(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.firstCaption), texts.end());
    EXPECT_EQ(data()->getBadEndFlag(), bad);
    EXPECT_EQ(data()->getGoodEndFlag(), !bad);
    // The stage's music, then the ending's, started as the scene is made.
    ASSERT_EQ(driver->audio().music.size(), 2u);
    EXPECT_TRUE(endsWith(driver->audio().music[1].path, c.music));
    // The result scene's pictures are decoded on the loader while the story
    // is told (held here until they are, however slow the machine): neither
    // the story nor the result scene's set-up decodes one on the main thread.
    engine::TextureCache* textures = driver->director()->getTextureCache();
    driver->step();
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    const int decodedBefore = textures->getMainThreadDecodes();

    EXPECT_EQ(tellUntil(reached(c.result)), linesOf(c.textFile, c.linesPerPage));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
    const auto& changes = driver->sceneChanges();
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[changes.size() - 2].sceneClass, "engine::TransitionFade");
    EXPECT_NEAR(changes.back().frame - changes[changes.size() - 2].frame, 3.5 * kFrames, 2);
    EXPECT_EQ(data()->getBadEndFlag(), bad);
    EXPECT_EQ(data()->getGoodEndFlag(), !bad);
    EXPECT_FALSE(data()->getTrueEndFlag());
}

INSTANTIATE_TEST_SUITE_P(
    StoryScenes, EndingWalk,
    ::testing::Values(
        EndingCase{0, "The way home", "Games/BadEndingText.plist", {1, 1, 1}, kBadEndMusic, "NextStage::GameOverScene"},
        EndingCase{1,
                   "Back through the forest",
                   "Games/BadEndingText.plist",
                   {1, 1, 1},
                   kBadEndMusic,
                   "NextStage::GameOverScene"},
        EndingCase{2,
                   "The magic outfit",
                   "Games/GoodEndingText.plist",
                   {1, 1, 2, 1, 2},
                   kGoodEndMusic,
                   "NextStage::GameClearScene"}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

// Status 3: the good ending, then the secret ending in the same scene. The
// good ending's mark is written as the scene is made, the secret one's only
// when the secret ending starts. The last page's end of the good ending
// reaches its stop page and stops the effects while its end timeline runs;
// the secret ending's page ends never do. Its first page and its music come
// together 2.5 s after the good ending has ended, and taps between them are
// ignored. It ends in the game-clear scene.
TEST_F(StoryScenes, TheSecretEndingFollowsTheGoodOneAfterItsPause) {
    Ending::EndingScene* ending = showEnding(Ending::EndingScene::StatusSecret);
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(ending->getEndingKind(), Ending::EndingScene::StatusGood);
    EXPECT_TRUE(ending->secretFollows());
    EXPECT_TRUE(data()->getGoodEndFlag());
    EXPECT_FALSE(data()->getTrueEndFlag());
    EXPECT_FALSE(data()->getBadEndFlag());
    EXPECT_EQ(Sounds::getBgmId(), 3);
    // The secret screen's and the game-clear scene's pictures are decoded on
    // the loader while the good ending is told: nothing after is decoded on
    // the main thread.
    engine::TextureCache* textures = driver->director()->getTextureCache();
    driver->step();
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    const int decodedBefore = textures->getMainThreadDecodes();
    Scenario::CCBScenario* goodStory = ending->getStoryNode();
    std::vector<std::string> lines = tellUntil([&] { return driver->events().ran("proText05End"); });
    EXPECT_EQ(lines, linesOf("Games/GoodEndingText.plist", {1, 1, 2, 1, 2}));
    EXPECT_EQ(effectStops(), 1) << "page 5 of the good ending reached the stop page";

    // The end of the good ending: its effects stopped, the secret screen on
    // top of it, the secret mark written.
    ASSERT_TRUE(driver->stepUntil([&] { return ending->getStoryNode() != goodStory; }, 2 * kFrames));
    const long goodEnded = driver->frame();
    EXPECT_EQ(effectStops(), 2);
    EXPECT_TRUE(data()->getTrueEndFlag());
    EXPECT_EQ(ending->getEndingKind(), Ending::EndingScene::StatusSecret);
    EXPECT_FALSE(ending->secretFollows());
    EXPECT_EQ(goodStory->getParent(), ending) << "the good ending's pictures stay beneath";
    EXPECT_GT(ending->getChildren().getIndex(ending->getStoryNode()), ending->getChildren().getIndex(goodStory))
        << "the secret ending's pictures are drawn on top";
    EXPECT_EQ(Sounds::getBgmId(), Sounds::kNoBgm);

    driver->events().clear();
    driver->stepSeconds(1.0);
    const int tapsTaken = driver->log().count("EndingScene::onTouchEnded");
    tap();
    EXPECT_EQ(driver->log().count("EndingScene::onTouchEnded"), tapsTaken) << "between the two endings";
    ASSERT_TRUE(stepUntilRan("proText01Start"));
    EXPECT_NEAR(driver->frame() - goodEnded, 2.5 * kFrames, 2);
    EXPECT_EQ(musicStarts(kSecretEndMusic), 1);
    EXPECT_EQ(Sounds::getBgmId(), 4);

    lines = tellUntil([&] { return driver->events().ran("proText05End"); });
    EXPECT_EQ(lines, linesOf("Games/SecretEndingText.plist", {1, 1, 1, 6, 2}));
    EXPECT_EQ(effectStops(), 2) << "no page end of the secret ending stops the effects";
    tellUntil(reached("NextStage::GameClearScene"));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the secret screen or the game-clear scene";
    EXPECT_EQ(effectStops(), 3);
    EXPECT_TRUE(data()->getGoodEndFlag());
    EXPECT_TRUE(data()->getTrueEndFlag());
    EXPECT_FALSE(data()->getBadEndFlag());
}

// An ending was built, its pictures decoded on the main thread, in the frame
// its fade began. The last stage has them decoded on the loader a talk
// before: then building any ending decodes no picture on the main thread,
// nor does the secret screen built later over the good one. The secret
// screen's pictures are not decoded beside the last stage's: the loader
// takes them once the ending's fade is over, and they outlast the sweep.
TEST_F(StoryScenes, AnEndingDecodedAheadIsBuiltWithoutDecodingOnTheMainThread) {
    using Ending::EndingScene;
    auto* textures = driver->director()->getTextureCache();
    for (int status :
         {EndingScene::StatusBad, EndingScene::StatusBad02, EndingScene::StatusGood, EndingScene::StatusSecret}) {
        SCOPED_TRACE("ending status " + std::to_string(status));
        forgetStory();
        driver->runScene(engine::Scene::create());
        driver->step(2);
        common::dropUnusedPictures();
        EXPECT_GT(EndingScene::decodePicturesAhead(status), 0);
        // The loader works in real time, the frames in game time.
        driver->stepUntilLoaderIdle();
        ASSERT_EQ(textures->getPendingRequestCount(), 0);
        // The last stage's closing black sweeps what it kept meanwhile.
        common::dropUnusedPictures();
        const std::vector<std::string> secretPictures =
            engine::scenefile::picturesNamedIn({"CCB/Games/Scenario/SecretEnd.ccbi"});
        ASSERT_FALSE(secretPictures.empty());
        for (const std::string& picture : secretPictures) {
            EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture << " beside the last stage's";
        }
        const int decodedBefore = textures->getMainThreadDecodes();
        EndingScene* ending = showEnding(status);
        ASSERT_NE(ending, nullptr);
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
        // Built, the scene holds them: they are no longer kept for it.
        const std::vector<std::string> story = Scenario::StoryScene::picturesOf(
            {status == EndingScene::StatusBad     ? "CCB/Games/Scenario/BadEnd.ccbi"
             : status == EndingScene::StatusBad02 ? "CCB/Games/Scenario/BadEnd02.ccbi"
                                                  : "CCB/Games/Scenario/GoodEnd.ccbi"});
        ASSERT_FALSE(story.empty());
        EXPECT_FALSE(textures->isTextureKept(story.front()));
        if (status != EndingScene::StatusSecret) continue;
        driver->stepUntilLoaderIdle();
        ASSERT_EQ(textures->getPendingRequestCount(), 0);
        // The stage's scene goes after the fade, and with it what nothing holds.
        common::dropUnusedPictures();
        Scenario::CCBScenario* goodStory = ending->getStoryNode();
        tellUntil([&] { return driver->events().ran("proText05End"); });
        ASSERT_TRUE(driver->stepUntil([&] { return ending->getStoryNode() != goodStory; }, 2 * kFrames));
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the secret screen";
    }
}

// The endings tapped through every 0.4 s: each line shown whole once, the
// secret ending's pages all told after the good ending's before the
// game-clear scene, and one fade to the result. The bad ending, and the good
// one followed by the secret one.
class QuickEnding : public StoryScenes, public ::testing::WithParamInterface<int> {};

TEST_P(QuickEnding, IsToldWholeOnceToItsResult) {
    const int status = GetParam();
    std::vector<std::string> expected = status < 2 ? linesOf("Games/BadEndingText.plist", {1, 1, 1})
                                                   : linesOf("Games/GoodEndingText.plist", {1, 1, 2, 1, 2});
    if (status == Ending::EndingScene::StatusSecret) {
        for (const std::string& line : linesOf("Games/SecretEndingText.plist", {1, 1, 1, 6, 2})) {
            expected.push_back(line);
        }
    }
    const char* result = status < 2 ? "NextStage::GameOverScene" : "NextStage::GameClearScene";
    ASSERT_NE(showEnding(status), nullptr);

    EXPECT_EQ(tapEvery(kQuickTaps, reached(result), 150), expected);
    const int tellings = status == Ending::EndingScene::StatusSecret ? 2 : 1;
    for (int page = 1; page <= (status < 2 ? 3 : 5); ++page) {
        EXPECT_EQ(timelineRuns("proText0" + std::to_string(page) + "Start"), tellings) << page;
    }
    int fades = 0;
    for (const auto& change : driver->sceneChanges()) fades += change.sceneClass == "engine::TransitionFade";
    EXPECT_EQ(fades, 1);
    EXPECT_EQ(driver->log().count("EndingScene: the story has ended already"), 0);
    EXPECT_EQ(data()->getTrueEndFlag(), status == Ending::EndingScene::StatusSecret);
}

INSTANTIATE_TEST_SUITE_P(StoryScenes, QuickEnding, ::testing::Values(0, 3),
                         [](const auto& info) { return "Status" + std::to_string(info.param); });

// The story shown on screen: the page's pictures, the rows and the arrow,
// drawn headless for a person to look at.
TEST_F(StoryScenes, APageIsSeenWithItsRowsAndTheArrow) {
    data()->setGameStage(1);
    ASSERT_NE(showPrologue(), nullptr);
    ASSERT_TRUE(driver->stepUntil([&] { return arrowShown(); }, 6 * kFrames));
    driver->stepSeconds(0.2);
    const testing_support::ScreenCapture screen = testing_support::captureScreen(*driver, "prologue-page1");
    const engine::Vec2 arrow = driver->framePointOf(story->getTextNode()->nextAllow);
    const engine::Vec2 row = driver->framePointOf(story->getTextNode()->Label001);
    EXPECT_NE(screen.rgbAt(arrow.x, arrow.y), screen.rgbAt(8, 8));
    EXPECT_NE(screen.rgbAt(row.x, row.y), screen.rgbAt(8, 8));
}

// Damaged scenario texts and story files (told on quick pages): a line the
// text lacks shows empty and waits for a tap; a line of more rows than there
// are row timelines shows the first three; a page outside the ending's table
// reads no lines and ends by itself; a timeline the story file lacks ends
// the story. The story always reaches its end.
TEST_F(StoryScenes, DamagedTextsAndStoryFilesStillLeadToTheEnd) {
    testing_support::replaceFile(*driver, "Games/PrologueText.plist", [] {
        const std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>page01_2</key><dict><key>item01</key><string>one</string><key>item02</key><string>two</string>"
            "<key>item03</key><string>three</string><key>item04</key><string>four</string>"
            "<key>item05</key><string>five</string></dict>"
            "<key>page02_1</key><dict><key>item01</key><string>alone</string></dict>"
            "<key>page03_1</key><string>not a line</string>"
            "<key>page04_1</key><dict><key>item01</key><string>first</string><key>item03</key>"
            "<string>third</string></dict>"
            "</dict></plist>\n";
        return std::vector<std::uint8_t>(plist.begin(), plist.end());
    }());
    testing_support::replaceScene(*driver, "CCB/Games/Scenario/Prologue.ccbi", quickStoryFile(6, 6));
    data()->setGameStage(1);
    data()->setGamePlayStage(1);
    ASSERT_NE(showPrologue(), nullptr);
    const std::vector<std::string> lines = tellUntil(reached("GamePlay::GamePlayScene"));
    const std::vector<std::string> expected = {"", "one / two / three", "alone", "", "first / ", "", "", ""};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(driver->log().contains("PrologueScene: the text has no line page01_1; it shows empty"));
    EXPECT_TRUE(driver->log().contains("PrologueScene: line page01_2 has 5 rows; only the first 3 are shown"));
    EXPECT_TRUE(driver->log().contains("PrologueScene: the text has no line page03_1; it shows empty"));
    EXPECT_EQ(timelineRuns("readLabel04"), 0);

    // The bad ending's story file with a page past the table, and one whose
    // last end timeline hands over to a page the file does not have.
    struct StoryCase {
        const char* what;
        int pages;
        std::vector<std::string> logged;
    };
    const StoryCase stories[] = {
        {"a fourth page", 4, {"EndingScene::__hideEnding", "__hideEnding :::::::: proText04End"}},
        {"no page after the third", 3, {"EndingScene: the story has no page 4; the story ends"}},
    };
    for (const StoryCase& c : stories) {
        SCOPED_TRACE(c.what);
        testing_support::replaceScene(*driver, "CCB/Games/Scenario/BadEnd.ccbi", quickStoryFile(c.pages, 4));
        driver->log().clear();
        ASSERT_NE(showEnding(Ending::EndingScene::StatusBad), nullptr);
        EXPECT_EQ(tellUntil(reached("NextStage::GameOverScene")).size(), 3u);
        EXPECT_FALSE(driver->log().contains("__setSceneText [page04_1]"));
        for (const std::string& text : c.logged) EXPECT_TRUE(driver->log().contains(text)) << text;
    }
}

// Without its story file the prologue cannot be built and the router takes
// the player to the title; an ending goes straight to the scene it would
// have ended in, its mark written all the same.
TEST_F(StoryScenes, AStoryWithoutItsFileIsLeftOut) {
    testing_support::replaceFile(*driver, "CCB/Games/Scenario/Prologue.ccbi", {0x00, 0x01});
    testing_support::replaceFile(*driver, "CCB/Games/Scenario/GoodEnd.ccbi", {});
    EXPECT_EQ(Prologue::PrologueScene::createScene(), nullptr);

    engine::Scene* scene = Ending::EndingScene::createScene(Ending::EndingScene::StatusGood);
    EXPECT_NE(testing_support::contentOf<NextStage::ResultScene>(scene), nullptr);
    EXPECT_TRUE(data()->getGoodEndFlag());
    EXPECT_EQ(Ending::EndingScene::create(7), nullptr);
    EXPECT_TRUE(driver->log().contains("EndingScene::init: there is no ending of status 7"));
    driver->runScene(scene);
    driver->step();
}

}  // namespace
