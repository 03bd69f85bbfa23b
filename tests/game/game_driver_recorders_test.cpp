// What the game driver records: notifications and timelines through the
// game's helpers, scene changes per frame, sounds, log lines; and the save
// folder and resource root each driver gets.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/Common/GameEvents.h"
#include "engine/core/AudioFacade.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/UserDefault.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBSequence.h"
#include "support/game/GameDriver.h"

namespace fs = std::filesystem;
using common::GameEvents;
using engine::scenefile::CCBAnimationManager;
using testing_support::GameDriver;

namespace {

// Exercises the recorders behind the game driver by causing an event through the game's own
// helpers or the engine and then reading back what was recorded. Most tests build a small scene,
// run it on the fixture's driver and compare the recorded entries in order, including requests
// that failed. The last two tests use no fixture: they create recorders and drivers in nested
// scopes, because what they check happens when one of those objects is destroyed.
class TitleLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(TitleLayer)
    // Hears notifications for the test.
    void heard(engine::Ref* sender) { senders.push_back(sender); }
    // Raw pointers, compared by address only; the list does not keep a sender alive.
    std::vector<engine::Ref*> senders;
};

// A null content gives an empty scene.
engine::Scene* sceneWith(engine::Node* content) {
    auto* scene = engine::Scene::create();
    if (content != nullptr) scene->addChild(content);
    return scene;
}

using GameDriverRecorders = testing_support::GameTest;

TEST_F(GameDriverRecorders, PostsReachObserversAndTheRecorder) {
    auto* layer = TitleLayer::create();
    driver->runScene(sceneWith(layer));
    auto* center = engine::__NotificationCenter::getInstance();
    center->addObserver(layer, engine::notificationSelector(&TitleLayer::heard), "S01BarnAfterTimeline", nullptr);

    GameEvents::postNotification("S01BarnAfterTimeline", layer);
    GameEvents::postNotification("S01BarnOther");
    // The center is reached through getInstance and outlives this test, so the layer is taken off
    // it before the test ends.
    center->removeAllObservers(layer);

    // The layer observes only the first name, so it hears one post while the recorder keeps both.
    // The second was posted without a sender and is recorded with a null object.
    EXPECT_EQ(layer->senders, std::vector<engine::Ref*>{layer});
    const auto& posts = driver->events().notifications;
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, "S01BarnAfterTimeline");
    EXPECT_EQ(posts[0].object, layer);
    EXPECT_EQ(posts[1].object, nullptr);
    EXPECT_TRUE(driver->events().posted("S01BarnOther"));
    // Names are compared whole: "S01Barn" begins both posted names and still does not count as
    // posted.
    EXPECT_FALSE(driver->events().posted("S01Barn"));
}

TEST_F(GameDriverRecorders, TimelinesRunByNameAndUnknownNamesAreLoggedAndIgnored) {
    auto* root = engine::Layer::create();
    driver->runScene(sceneWith(root));
    auto* player = CCBAnimationManager::create();
    player->setRootNode(root);
    root->setUserObject(player);  // as the reader leaves them: the root holds its player
    auto* open = engine::scenefile::CCBSequence::create();
    open->setName("openTimeline");
    open->setSequenceId(0);
    open->setDuration(0.5f);
    // The player knows this one sequence, which makes "closeTimeline" an unknown name below.
    player->getSequences().pushBack(open);

    EXPECT_TRUE(GameEvents::runTimeline(player, "openTimeline"));
    EXPECT_EQ(player->getRunningSequenceName(), "openTimeline");
    EXPECT_FALSE(GameEvents::runTimeline(player, "closeTimeline"));
    // A request for an unknown name does not stop or replace the sequence already running.
    EXPECT_EQ(player->getRunningSequenceName(), "openTimeline");
    EXPECT_FALSE(GameEvents::runTimeline(nullptr, "openTimeline"));
    driver->step();

    const auto& runs = driver->events().timelines;
    // Each request leaves an entry, in order: one found, one with an unknown name, one without a
    // player.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].found);
    EXPECT_EQ(runs[0].player, player);
    EXPECT_EQ(runs[0].root, root);
    EXPECT_FALSE(runs[1].found);
    EXPECT_EQ(runs[2].player, nullptr);
    EXPECT_EQ(driver->events().timelineNames(),
              (std::vector<std::string>{"openTimeline", "closeTimeline", "openTimeline"}));
    EXPECT_TRUE(driver->events().ran("openTimeline"));
    // timelineNames lists what was asked for, while ran wants a run that was found, so
    // "closeTimeline" is in the list above and still has not run.
    EXPECT_FALSE(driver->events().ran("closeTimeline"));
    EXPECT_TRUE(driver->log().contains("closeTimeline"));
    // Three requests were made and two failed, the unknown name and the null player; the count
    // matches the failures.
    EXPECT_EQ(driver->log().count("GameEvents::runTimeline"), 2);
}

TEST_F(GameDriverRecorders, SceneChangesAreSeenPerFrameWithTheirContent) {
    driver->runScene(sceneWith(engine::Layer::create()));
    driver->step(3);
    driver->director()->replaceScene(sceneWith(TitleLayer::create()));
    EXPECT_EQ(driver->sceneChanges().size(), 1u);  // not before the next frame
    const long before = driver->frame();
    driver->step();

    const auto& changes = driver->sceneChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].sceneClass, "engine::Scene");
    EXPECT_EQ(changes[0].contentClass, "engine::Layer");
    // The recorded name carries the namespace, so renaming TitleLayer or moving it out of the
    // anonymous namespace changes the expected text here and below.
    EXPECT_EQ(changes[1].contentClass, "(anonymous namespace)::TitleLayer");
    // The counter was read after replaceScene but before the step, so the change belongs to the
    // first frame stepped afterwards, not to the frame in which it was requested.
    EXPECT_EQ(changes[1].frame, before + 1);
    EXPECT_EQ(changes[1].scene, driver->runningScene());
    EXPECT_EQ(driver->currentSceneContent(), "(anonymous namespace)::TitleLayer");
}

TEST_F(GameDriverRecorders, SoundsAndLogLinesAreRecorded) {
    AudioFacade* audio = AudioFacade::getInstance();
    audio->playBackgroundMusic("Sounds/BGM/Common/op.mp3", true);
    audio->playEffect("Sounds/SE/start.mp3");
    EXPECT_TRUE(driver->audio().playedMusic("Sounds/BGM/Common/op.mp3"));
    EXPECT_TRUE(driver->audio().music.back().loop);
    EXPECT_TRUE(driver->audio().playedEffect("Sounds/SE/start.mp3"));
    EXPECT_FALSE(driver->audio().playedEffect("Sounds/SE/item_get.mp3"));
    // Only the file name is looked for, so the check holds whether or not the recorder puts a
    // folder in front of it.
    EXPECT_NE(driver->audio().currentMusic().find("op.mp3"), std::string::npos);
    audio->stopBackgroundMusic();
    EXPECT_EQ(driver->audio().currentMusic(), "");
    EXPECT_EQ(driver->audio().musicStops, 1);

    engine::log("Sounds::stopBgm %d", 1);
    // The recorder stores the formatted line, with %d already replaced by 1 and a newline at its
    // end.
    EXPECT_TRUE(driver->log().contains("Sounds::stopBgm 1\n"));
    EXPECT_FALSE(driver->log().contains("Sounds::playBgmBadEnd"));
}

TEST(LogRecorder, PassesEveryLineOnToTheSinkBeforeIt) {
    testing_support::LogRecorder outer;
    {
        // The inner scope ends the second recorder's life before the next line is logged. The
        // outer one must have heard the first line while the inner was in place, and must go on
        // hearing lines once it is gone.
        testing_support::LogRecorder inner;
        engine::log("both hear this");
        EXPECT_TRUE(inner.contains("both hear this"));
    }
    engine::log("only the outer one is left");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"both hear this\n", "only the outer one is left\n"}));
}

// Each driver saves into a folder of its own, removed afterwards, and reads
// resources from the root it is given.
TEST(GameDriverFolders, FreshSaveFolderAndResourceRoot) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards pattern holds the real path of the new folder.
    std::string pattern = (fs::temp_directory_path() / "gameresources-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The temporary stream is closed at the end of this statement, so the marker is on disk before
    // the driver looks for it.
    std::ofstream(pattern + "/marker.plist") << "x";

    std::string firstFolder;
    {
        // Scoped so that the driver is destroyed before the check that its save folder has gone.
        GameDriver driver(pattern);
        ASSERT_TRUE(driver.ok());
        firstFolder = driver.saveFolder();
        EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist("marker.plist"));
        engine::UserDefault::getInstance()->setIntegerForKey("GameStageKey", 3);
        EXPECT_TRUE(engine::UserDefault::getInstance()->flush());
        // The file name is appended without a separator, so the folder string has to end with one.
        EXPECT_TRUE(fs::exists(firstFolder + "UserDefault.plist"));
    }
    EXPECT_FALSE(fs::exists(firstFolder));
    {
        GameDriver driver;
        ASSERT_TRUE(driver.ok());
        EXPECT_NE(driver.saveFolder(), firstFolder);
        // The first driver saved 3 under this key; reading the default 0 shows that no value was
        // carried over in memory or on disk.
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GameStageKey", 0), 0);
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("marker.plist"));
    }
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot fail the test.
    fs::remove_all(pattern, ignored);
}

}  // namespace
