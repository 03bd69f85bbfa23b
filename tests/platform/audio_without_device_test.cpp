// With no sound device the program still runs: the shared audio back end is
// a silent one that remembers its volumes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "engine/core/AudioBackend.h"
#include "engine/core/AudioFacade.h"

using namespace engine;

TEST(AudioWithoutDevice, TheSharedBackEndIsSilentAndTheFacadeStillAnswers) {
    // Names no output the sound library has; read once, on its first use in
    // this program, which is here.
    setenv("ALSOFT_DRIVERS", "no-such-output", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    AudioBackend::destroyInstance();
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(AudioBackend::getInstance()), nullptr);

    AudioFacade* facade = AudioFacade::getInstance();
    facade->preloadBackgroundMusic("Sounds/BGM/Common/op.mp3");
    facade->playBackgroundMusic("Sounds/BGM/Common/op.mp3", true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_FALSE(facade->willPlayBackgroundMusic());
    facade->setBackgroundMusicVolume(0.25f);
    facade->setEffectsVolume(2.0f);
    EXPECT_EQ(facade->getBackgroundMusicVolume(), 0.25f);
    EXPECT_EQ(facade->getEffectsVolume(), 1.0f);
    EXPECT_EQ(facade->playEffect("Sounds/SE/start.mp3"), 0u);
    facade->pauseAllEffects();
    facade->resumeAllEffects();
    facade->stopAllEffects();
    AudioBackend::destroyInstance();
}
