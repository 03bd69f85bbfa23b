// In unpaced game time a frame waits for the texture loader: frames come far
// sooner than the loader's wall-time work, and what the game shows (a
// loading scene's wait) would otherwise depend on how fast the machine is.
// Paced runs keep the race a player's run has.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/QuitSignals.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "support/ImageFixtures.h"

using engine::platform::FrameTick;

namespace {

class FrameTickLoader : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/frame_tick_loader_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        picture = std::string(folder) + "/red.png";
        const fixtures::Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, 2, 8, fixtures::Bytes(12, 0x80)));
        std::FILE* file = std::fopen(picture.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
        director = engine::Director::getInstance();
        view = engine::GLView::createHeadless(16, 16);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        tick = FrameTick::getInstance();
        tick->setStep([this] { director->mainLoop(); });
        tick->startMainLoop();
    }
    void TearDown() override {
        tick->setFixedStep(false);
        FrameTick::destroyInstance();
        director->end();
        director->mainLoop();  // the purge joins the loader
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        std::remove(picture.c_str());
        rmdir(picture.substr(0, picture.rfind('/')).c_str());
    }

    // Whether a picture asked for from a slowed loader is answered within
    // two frames (the first only starts the director's clock).
    bool answeredWithinTwoFrames() {
        engine::TextureCache* textures = director->getTextureCache();
        textures->setLoaderDelay(std::chrono::milliseconds(200));
        bool answered = false;
        textures->addImageAsync(picture, [&answered](engine::Texture2D* texture) { answered = texture != nullptr; });
        tick->run(2);
        const bool inTime = answered;
        textures->setLoaderDelay(std::chrono::milliseconds(0));
        return inTime;
    }

    std::string picture;
    engine::Director* director = nullptr;
    engine::GLView* view = nullptr;
    FrameTick* tick = nullptr;
};

TEST_F(FrameTickLoader, UnpacedGameTimeWaitsForTheLoaderEveryFrame) {
    tick->setFixedStep(true);
    EXPECT_TRUE(answeredWithinTwoFrames());
}

TEST_F(FrameTickLoader, PacedGameTimeDoesNotWaitForTheLoader) {
    tick->setFixedStep(true, true);
    EXPECT_FALSE(answeredWithinTwoFrames());
}

// The wait for the loader hears a quit signal at once rather than after its
// deadline, and the run ends without the frame it held up. In a process of
// its own: the signal is noted for the rest of the process.
TEST_F(FrameTickLoader, AQuitSignalEndsTheWaitForTheLoader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto waitThenEnd = [this] {
        engine::platform::installQuitSignalHandlers();
        tick->setFixedStep(true);
        engine::TextureCache* textures = director->getTextureCache();
        textures->setLoaderDelay(std::chrono::minutes(1));
        textures->addImageAsync(picture, [](engine::Texture2D*) {});
        std::thread([] {
            // wall clock: a quit signal arriving while the real-time pacer waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(getpid(), SIGTERM);
        }).detach();
        const auto start = std::chrono::steady_clock::now();
        const int steps = tick->run(2);
        const auto waited = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "steps %d, stopped %d\n", steps, tick->isRunning() ? 0 : 1);
        std::_Exit(waited < std::chrono::seconds(10) ? 0 : 1);
    };
    EXPECT_EXIT(waitThenEnd(), ::testing::ExitedWithCode(0), "steps 0, stopped 1");
}

}  // namespace
