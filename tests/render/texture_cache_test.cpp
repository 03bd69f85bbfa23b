// The texture cache: synchronous loads, asynchronous loads answered one per
// frame on the main thread, failures, quitting and purging.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/BrokenInstall.h"
#include "engine/core/Configuration.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "support/FrameStepper.h"
#include "support/ImageFixtures.h"
#include "support/LogRecorder.h"

using namespace engine;
using fixtures::Bytes;

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/texture_cache_XXXXXX";
        dir = mkdtemp(folder);
        director = Director::getInstance();
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        cache = director->getTextureCache();
        // The view brought the statistics font into the cache; these tests
        // count only their own textures.
        cache->removeTextureForKey("/cc_fps_images");
        // One answer per frame, so that the tests can follow them one by
        // one; the budget has its own test.
        cache->setUploadBudget(std::chrono::microseconds(0));
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge joins the loader
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(dir.c_str());
    }

    std::string writePng(const std::string& name, int width = 2, int height = 2) {
        const Bytes rgba(static_cast<std::size_t>(width * height * 4), 200);
        const Bytes png = fixtures::encodePng(fixtures::pngSpec(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }

    bool pollScheduled() const {
        return director->getScheduler()->isScheduled(static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages), cache);
    }

    // Steps frames until count answers arrived; fails when a frame answers
    // more than one request.
    void stepUntilAnswered(const std::vector<Texture2D*>& answers, std::size_t count) {
        std::size_t before = answers.size();
        stepper.stepUntil([&] {
            EXPECT_LE(answers.size() - before, 1u);
            before = answers.size();
            return answers.size() >= count;
        });
        ASSERT_EQ(answers.size(), count);
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    TextureCache* cache = nullptr;
    std::string dir;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(TextureCacheTest, SynchronousLoadsShareOneTextureAndRefuseFailures) {
    const std::string path = writePng("a.png");
    testing_support::LogRecorder log;
    Texture2D* first = cache->addImage(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage(path), first);
    EXPECT_EQ(cache->getMainThreadDecodes(), 1) << "a cached file is decoded again";
    // A trace names each file decoded on the main thread, for a run to tell
    // which pictures stalled its frames.
    EXPECT_EQ(log.count("decoding " + path + " on the main thread"), 1);
    EXPECT_EQ(cache->getTextureForKey(path), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);

    EXPECT_EQ(cache->addImage(std::string()), nullptr);
    EXPECT_EQ(cache->addImage(dir + "/missing.png"), nullptr);
    // Decodes, but is wider than any texture may be: not cached.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    EXPECT_EQ(cache->addImage(writePng("wide.png", maxSize + 1, 1)), nullptr);
    // The missing and the wide one were tried, and stalled the frame as long.
    EXPECT_EQ(cache->getMainThreadDecodes(), 3);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");

    cache->removeTextureForKey(path);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesSomethingHolds) {
    Texture2D* used = cache->addImage(writePng("used.png"));
    Texture2D* unused = cache->addImage(writePng("unused.png"));
    ASSERT_TRUE(used && unused);
    used->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(dir + "/used.png"), used);
    EXPECT_EQ(cache->getTextureForKey(dir + "/unused.png"), nullptr);
    EXPECT_NE(cache->dumpDebugInfo().find("used.png\" rc=2"), std::string::npos);
    used->release();
}

// The sweep in steps: with no time to spend, one texture a call, never one
// that is held or kept, and it answers whether unused ones are left.
TEST_F(TextureCacheTest, SweepInStepsTakesOneUnusedTextureACallWhenItsBudgetIsSpent) {
    Texture2D* used = cache->addImage(writePng("used.png"));
    ASSERT_NE(used, nullptr);
    used->retain();
    const std::string kept = writePng("kept.png");
    ASSERT_NE(cache->addImage(kept), nullptr);
    const TextureCache::Keep keptHeld = cache->keep({kept});
    constexpr int kUnused = 3;
    for (int i = 0; i < kUnused; ++i)
        ASSERT_NE(cache->addImage(writePng("unused" + std::to_string(i) + ".png")), nullptr);
    auto unusedLeft = [&] {
        int left = 0;
        for (int i = 0; i < kUnused; ++i)
            left += cache->getTextureForKey(dir + "/unused" + std::to_string(i) + ".png") != nullptr;
        return left;
    };

    for (int call = 1; call < kUnused; ++call) {
        EXPECT_TRUE(cache->removeUnusedTextures(std::chrono::microseconds(0))) << "call " << call;
        EXPECT_EQ(unusedLeft(), kUnused - call) << "call " << call;
    }
    EXPECT_FALSE(cache->removeUnusedTextures(std::chrono::microseconds(0)));
    EXPECT_EQ(unusedLeft(), 0);
    EXPECT_FALSE(cache->removeUnusedTextures(std::chrono::microseconds(0))) << "nothing left to sweep";
    EXPECT_EQ(cache->getTextureForKey(dir + "/used.png"), used);
    EXPECT_NE(cache->getTextureForKey(kept), nullptr);

    // Time enough: all of them in one call.
    for (int i = 0; i < kUnused; ++i)
        ASSERT_NE(cache->addImage(writePng("unused" + std::to_string(i) + ".png")), nullptr);
    EXPECT_FALSE(cache->removeUnusedTextures(std::chrono::seconds(10)));
    EXPECT_EQ(unusedLeft(), 0);
    used->release();
}

// A keep taken before the asynchronous add holds the texture it brings
// through every sweep; each keeper holds its own, so that one letting go
// leaves the picture to the other, and only once both have let go (one
// released, one destroyed) does the sweep take it. An unkept neighbour goes
// at once.
TEST_F(TextureCacheTest, APictureTwoKeepersHoldGoesOnlyOnceBothLetGo) {
    const std::string shared = writePng("shared.png");
    const std::string alone = writePng("alone.png");
    Texture2D* neighbour = cache->addImage(writePng("neighbour.png"));
    ASSERT_NE(neighbour, nullptr);
    TextureCache::Keep first = cache->keep({shared, alone, shared});
    EXPECT_EQ(first.paths(), (std::vector<std::string>{shared, alone})) << "each file once";
    auto second = std::make_unique<TextureCache::Keep>(cache->keep({shared}));
    std::vector<Texture2D*> answers;
    cache->addImageAsync(shared, [&answers](Texture2D* texture) { answers.push_back(texture); });
    stepUntilAnswered(answers, 1);
    ASSERT_NE(answers[0], nullptr);
    ASSERT_NE(cache->addImage(alone), nullptr);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    for (int sweep = 0; sweep < 2; ++sweep) cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(shared), answers[0]);
    EXPECT_EQ(cache->getTextureForKey(dir + "/neighbour.png"), nullptr);

    first.release();
    EXPECT_TRUE(cache->isTextureKept(shared)) << "the second keeper's hold stays";
    EXPECT_FALSE(cache->isTextureKept(alone));
    EXPECT_FALSE(cache->removeTextureIfUnused(shared));
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(shared), answers[0]);
    EXPECT_EQ(cache->getTextureForKey(alone), nullptr);

    // Moved, the hold goes with it; destroyed, it lets go.
    TextureCache::Keep moved = std::move(*second);
    second.reset();
    EXPECT_TRUE(cache->isTextureKept(shared));
    moved = TextureCache::Keep();
    EXPECT_FALSE(cache->isTextureKept(shared));
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(shared), nullptr);

    // Dropping by key does not ask about keeps.
    const TextureCache::Keep again = cache->keep({shared});
    ASSERT_NE(cache->addImage(shared), nullptr);
    cache->removeTextureForKey(shared);
    EXPECT_EQ(cache->getTextureForKey(shared), nullptr);
}

// A keep that outlives its cache (a director made anew) lets go of nothing
// on the next one, where the same file may be another keeper's.
TEST_F(TextureCacheTest, AKeepOutlivingItsCacheLetsGoOfNothingOnAnother) {
    const std::string picture = writePng("picture.png");
    auto* earlier = new TextureCache();
    TextureCache::Keep stale = earlier->keep({picture});
    EXPECT_TRUE(stale.isOn(*earlier));
    earlier->release();
    const TextureCache::Keep current = cache->keep({picture});
    EXPECT_FALSE(stale.isOn(*cache));
    stale.release();
    EXPECT_TRUE(cache->isTextureKept(picture));
}

namespace {

// What the broken-install listener heard, from either thread; a report of
// another kind than a picture is heard as such.
std::mutex g_toldMutex;
std::vector<std::string> g_told;
void notePicture(InstallFile kind, const std::string& file, const std::string& why) {
    std::lock_guard<std::mutex> lock(g_toldMutex);
    g_told.push_back((kind == InstallFile::Picture ? "" : "not a picture: ") + file + ": " + why);
}

}  // namespace

// A picture that cannot be read, missing or cut short, is told to whoever
// runs the game, once a file given up on, from the main thread and the
// loader alike; a good one is not.
TEST_F(TextureCacheTest, EveryPictureGivenUpOnIsToldToTheListener) {
    const std::string good = writePng("good.png");
    const std::string cut = writePng("cut.png", 16, 16);
    ASSERT_EQ(truncate(cut.c_str(), 40), 0);
    const std::string missing = dir + "/missing.png";
    g_told.clear();
    setBrokenInstallListener(notePicture);
    EXPECT_NE(cache->addImage(good), nullptr);
    EXPECT_EQ(cache->addImage(missing), nullptr);
    EXPECT_EQ(cache->addImage(cut), nullptr);
    {
        std::lock_guard<std::mutex> lock(g_toldMutex);
        EXPECT_EQ(g_told, (std::vector<std::string>{missing + ": missing, damaged or cut short",
                                                    cut + ": missing, damaged or cut short"}));
        g_told.clear();
    }
    cache->removeTextureForKey(good);
    std::vector<Texture2D*> answers;
    auto record = [&answers](Texture2D* texture) { answers.push_back(texture); };
    for (const std::string& path : {good, missing, cut}) cache->addImageAsync(path, record);
    cache->addImageAsync("no-such-picture-anywhere.png", record);
    stepUntilAnswered(answers, 4);
    setBrokenInstallListener(nullptr);
    std::lock_guard<std::mutex> lock(g_toldMutex);
    // The loader tells in its own order.
    std::sort(g_told.begin(), g_told.end());
    std::vector<std::string> expected{"no-such-picture-anywhere.png: no such file",
                                      missing + ": missing, damaged or cut short",
                                      cut + ": missing, damaged or cut short"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_told, expected);
}

TEST_F(TextureCacheTest, AsyncLoadsAnswerOncePerFrameIncludingFailures) {
    const std::string path = writePng("b.png");
    std::vector<Texture2D*> answers;
    auto record = [&answers](Texture2D* texture) { answers.push_back(texture); };
    for (int i = 0; i < 3; ++i) cache->addImageAsync(path, record);
    cache->addImageAsync(dir + "/missing.png", record);
    cache->addImageAsync(dir + "/also-missing.png", nullptr);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(pollScheduled());

    stepUntilAnswered(answers, 4);
    // Let the silent request be answered too.
    ASSERT_TRUE(stepper.stepUntilTexturesAnswered());
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
    EXPECT_EQ(answers[3], nullptr);
    EXPECT_EQ(cache->getTextureForKey(path), answers[0]);
    EXPECT_EQ(cache->getPendingRequestCount(), 0);
    EXPECT_FALSE(pollScheduled());

    // A cached file answers before the call returns and schedules nothing.
    Texture2D* immediate = nullptr;
    cache->addImageAsync(path, [&immediate](Texture2D* texture) { immediate = texture; });
    EXPECT_EQ(immediate, answers[0]);
    EXPECT_FALSE(pollScheduled());
}

TEST_F(TextureCacheTest, ThreeAsyncRequestsForOneFileDecodeItOnce) {
    const std::string path = writePng("once.png", 8, 8);
    const TextureCache::LoaderStats before = cache->getLoaderStats();
    std::vector<Texture2D*> answers;
    auto record = [&answers](Texture2D* texture) { answers.push_back(texture); };
    for (int i = 0; i < 3; ++i) cache->addImageAsync(path, record);

    // No frame runs meanwhile, so the first image still waits for the poll
    // while the loader takes the other two requests.
    testing_support::FrameStepper::waitForLoader(
        [&] { return cache->getLoaderStats().requestsHandled - before.requestsHandled >= 3; });
    ASSERT_EQ(cache->getLoaderStats().requestsHandled - before.requestsHandled, 3);
    EXPECT_EQ(cache->getLoaderStats().imagesDecoded - before.imagesDecoded, 1);
    EXPECT_TRUE(answers.empty());

    stepUntilAnswered(answers, 3);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
    EXPECT_EQ(cache->getTextureForKey(path), answers[0]);
    EXPECT_EQ(answers[0]->getPixelsWide(), 8);
    EXPECT_EQ(cache->getLoaderStats().imagesDecoded - before.imagesDecoded, 1);
    EXPECT_EQ(cache->getMainThreadDecodes(), 0);
    EXPECT_FALSE(pollScheduled());
}

// A loading screen asks for dozens of small pictures: a frame answers as
// many as its budget allows, not one, so that they are all ready before it
// ends.
TEST_F(TextureCacheTest, OneFrameAnswersEverySmallDecodedImageWithinItsBudget) {
    // A budget that a sanitized build on a busy machine cannot spend on
    // eight small pictures (the real one, 4 ms, was spent after four in a
    // loaded CI run): what is tested is that one frame answers many, not
    // how fast this machine makes textures.
    cache->setUploadBudget(std::chrono::seconds(2));
    std::vector<Texture2D*> answers;
    auto record = [&answers](Texture2D* texture) { answers.push_back(texture); };
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(writePng("small" + std::to_string(i) + ".png"));
    for (const std::string& path : paths) cache->addImageAsync(path, record);
    testing_support::FrameStepper::waitForLoader([&] { return cache->getLoaderStats().requestsHandled >= 8; });
    ASSERT_EQ(cache->getLoaderStats().requestsHandled, 8);

    // The poll's first frame only starts its timer; the next answers.
    stepper.step(2);
    ASSERT_EQ(answers.size(), 8u);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(answers[i], cache->getTextureForKey(paths[i])) << i;
    EXPECT_FALSE(pollScheduled());
}

TEST_F(TextureCacheTest, AsyncAnswerReusesATextureCachedMeanwhile) {
    const std::string path = writePng("c.png");
    std::vector<Texture2D*> answers;
    cache->addImageAsync(path, [&answers](Texture2D* texture) { answers.push_back(texture); });
    Texture2D* sync = cache->addImage(path);
    ASSERT_NE(sync, nullptr);
    stepUntilAnswered(answers, 1);
    EXPECT_EQ(answers[0], sync);
    EXPECT_EQ(sync->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, QuitWithPendingRequestsFinishesAndCallsNothing) {
    const std::string path = writePng("d.png", 64, 64);
    int called = 0;
    for (int i = 0; i < 50; ++i) {
        cache->addImageAsync(i % 2 ? path : dir + "/none" + std::to_string(i), [&called](Texture2D*) { ++called; });
    }
    cache->waitForQuit();
    EXPECT_EQ(cache->getPendingRequestCount(), 0);
    EXPECT_FALSE(pollScheduled());
    stepper.step(3);
    EXPECT_EQ(called, 0);
}
