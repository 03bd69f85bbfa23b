// The audio facade: file names resolved through the file utilities, volumes
// clamped, every call handed to the back end as it is.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AudioBackend.h"
#include "engine/core/AudioFacade.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "support/RecordingAudioBackend.h"

using namespace engine;
using testing_support::RecordingAudioBackend;
namespace fs = std::filesystem;

namespace {

// Each test gets its own resource folder, file utilities that look there, and a back end that
// writes down the calls it receives, so a test can compare what the facade passed on with what it
// was asked.
class AudioFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the pattern then
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "audiofacade-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        fs::create_directories(root + "Sounds/SE");
        // The file exists only so that its name can be resolved; nothing here decodes its one
        // byte.
        std::ofstream(root + "Sounds/SE/start.mp3") << "x";
        // Drops any instance left from before, so the resource root is set on a fresh one.
        FileUtils::destroyInstance();
        static_cast<FileUtilsLinux*>(FileUtils::getInstance())->setResourceRoot(root);

        auto owned = std::make_unique<RecordingAudioBackend>();
        // The plain pointer is taken before the move, because ownership passes to AudioBackend and
        // the unique_ptr is empty afterwards. It must not be used once destroyInstance has run.
        backend = owned.get();
        AudioBackend::setInstance(std::move(owned));
        facade = AudioFacade::getInstance();
    }
    void TearDown() override {
        AudioBackend::destroyInstance();
        FileUtils::destroyInstance();
        std::error_code ignored;
        // The overload with an error code does not throw for a file system error, so a failed
        // removal cannot break the tear-down.
        fs::remove_all(root, ignored);
    }

    // Ends in a slash, so relative names can be appended directly.
    std::string root;
    RecordingAudioBackend* backend = nullptr;
    AudioFacade* facade = nullptr;
};

TEST_F(AudioFacadeTest, FileNamesReachTheBackEndAsFullPaths) {
    // The ids 41 and 42 come from the recording back end; getting them here shows that the facade
    // returns the back end's id unchanged.
    EXPECT_EQ(facade->playEffect("Sounds/SE/start.mp3"), 41u);
    EXPECT_EQ(facade->playEffect("/abs/sound.wav", true, 2.0f, -0.5f, 0.25f), 42u);
    // This file was never made. The expected list shows its name reaching the back end as given,
    // without the root in front.
    facade->playEffect("Sounds/SE/missing.mp3");
    facade->preloadEffect("Sounds/SE/start.mp3");
    facade->unloadEffect("Sounds/SE/start.mp3");
    facade->preloadBackgroundMusic("Sounds/SE/start.mp3");
    facade->playBackgroundMusic("Sounds/SE/start.mp3", true);
    facade->playBackgroundMusic("/abs/music.mp3");

    const std::string full = root + "Sounds/SE/start.mp3";
    // The whole list is compared, so an extra, absent or reordered call fails the test. The first
    // entry also pins the defaults: played once, pitch 1, pan 0, gain 1.
    EXPECT_EQ(backend->calls, (std::vector<std::string>{
                                  "playEffect " + full + " once 1.000000 0.000000 1.000000",
                                  "playEffect /abs/sound.wav loop 2.000000 -0.500000 0.250000",
                                  "playEffect Sounds/SE/missing.mp3 once 1.000000 0.000000 1.000000",
                                  "preloadEffect " + full,
                                  "unloadEffect " + full,
                                  "preloadMusic " + full,
                                  "playMusic " + full + " loop",
                                  "playMusic /abs/music.mp3 once",
                              }));
}

TEST_F(AudioFacadeTest, NullFileNamesDoNothing) {
    EXPECT_EQ(facade->playEffect(nullptr), 0u);
    facade->preloadEffect(nullptr);
    facade->unloadEffect(nullptr);
    facade->preloadBackgroundMusic(nullptr);
    facade->playBackgroundMusic(nullptr, true);
    // Checks that null stops at the facade: not even an empty name was passed on.
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(AudioFacadeTest, VolumesAreClampedToZeroToOne) {
    // NaN compares false with every number, so a plain pair of range comparisons could let it
    // through. The table expects it to become full volume.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given;
        float passed;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {nan, 1.0f}, {-inf, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        facade->setBackgroundMusicVolume(c.given);
        facade->setEffectsVolume(c.given);
        // Exact comparison is fine here, as each expected value is either a bound or the given
        // value untouched.
        EXPECT_EQ(backend->musicVolume, c.passed);
        EXPECT_EQ(backend->effectsVolume, c.passed);
        // The getters must report the clamped volume, not the one asked for: 1.5 reads back as 1.
        EXPECT_EQ(facade->getBackgroundMusicVolume(), c.passed);
        EXPECT_EQ(facade->getEffectsVolume(), c.passed);
    }
}

TEST_F(AudioFacadeTest, OtherOperationsForwardAtOnce) {
    // Both values of the flag are expected to give the same plain "stopMusic" entry.
    facade->stopBackgroundMusic(true);
    facade->stopBackgroundMusic(false);
    facade->pauseBackgroundMusic();
    facade->resumeBackgroundMusic();
    facade->rewindBackgroundMusic();
    // No effect with id 7 was started: the facade is expected to pass ids on without checking
    // them.
    facade->pauseEffect(7);
    facade->resumeEffect(7);
    facade->stopEffect(7);
    facade->pauseAllEffects();
    facade->resumeAllEffects();
    facade->stopAllEffects();
    // These two queries add nothing to the recorded calls, so the list below holds only the
    // operations.
    EXPECT_TRUE(facade->willPlayBackgroundMusic());
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    EXPECT_EQ(backend->calls,
              (std::vector<std::string>{"stopMusic", "stopMusic", "pauseMusic", "resumeMusic", "rewindMusic",
                                        "pauseEffect 7", "resumeEffect 7", "stopEffect 7", "pauseAllEffects",
                                        "resumeAllEffects", "stopAllEffects"}));
    EXPECT_EQ(AudioFacade::getInstance(), facade);
}

}  // namespace
