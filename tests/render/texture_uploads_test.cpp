// Texture stores made by the loader thread on an upload context that shares
// objects with the screen's: the screen reads back what the files hold, the
// main thread's poll only wraps finished names, and no name made for a
// result that nobody takes outlives the cache's quit.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/FrameGate.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureStore.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using testing_support::GLCallLog;

namespace {

class TextureUploadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/texture_uploads_XXXXXX";
        dir = mkdtemp(folder);
        director = Director::getInstance();
        view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        cache = director->getTextureCache();
        cache->removeTextureForKey("/cc_fps_images");
    }
    void TearDown() override {
        GLCallLog::stop();
        director->end();
        stepper.tickWithoutTime();  // the purge joins the loader
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(dir.c_str());
    }

    void useUploadContext() {
        std::unique_ptr<GLWorkerContext> context = view->createUploadContext();
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(cache->setUploadContext(std::move(context)));
    }

    std::string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }
    std::string writePng(const std::string& name, int width, int height, int colorType, const Bytes& pixels) {
        return writeFile(name, fixtures::encodePng(fixtures::pngSpec(width, height, colorType, 8, pixels)));
    }

    // Steps frames until the loader and the poll have answered every request.
    void stepUntilAllAnswered() { ASSERT_TRUE(stepper.stepUntilTexturesAnswered()); }
    void waitUntilLoaderHandled(int requests) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (cache->getLoaderStats().requestsHandled < requests && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(cache->getLoaderStats().requestsHandled, requests);
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    GLView* view = nullptr;
    TextureCache* cache = nullptr;
    std::string dir;
    std::vector<std::string> files;
};

// The texture's store as RGBA bytes, read through a framebuffer on the
// screen's context.
Bytes readBack(const Texture2D* texture) {
    const int width = texture->isStoredAsOneTexel() ? 1 : texture->getPixelsWide();
    const int height = texture->isStoredAsOneTexel() ? 1 : texture->getPixelsHigh();
    return testing_support::readTextureRows(texture->getName(), width, height);
}

// The texture names alive in the share group: a leaked one shows here.
int liveTextureNames() {
    int live = 0;
    for (GLuint name = 1; name <= 4096; ++name) live += glIsTexture(name) == GL_TRUE ? 1 : 0;
    return live;
}

struct Picture {
    const char* name;
    int width;
    int height;
    int colorType;
    Bytes pixels;  // as the file holds them; RGB or RGBA
};

std::vector<Picture> pictures() {
    std::vector<Picture> list;
    // A pattern in every channel, so that rows out of place or a lost
    // channel show.
    Picture opaque{"opaque.png", 40, 24, PNG_COLOR_TYPE_RGB, {}};
    for (int i = 0; i < 40 * 24; ++i) {
        opaque.pixels.insert(opaque.pixels.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 40 * 9),
                                                   static_cast<unsigned char>(255 - i % 40)});
    }
    list.push_back(opaque);
    // Odd width, so that rows are not a multiple of any alignment but one.
    Picture translucent{"translucent.png", 13, 7, PNG_COLOR_TYPE_RGB_ALPHA, {}};
    for (int i = 0; i < 13 * 7; ++i) {
        const auto a = static_cast<unsigned char>(i % 2 ? 255 : 128);
        translucent.pixels.insert(translucent.pixels.end(), {200, static_cast<unsigned char>(i), 40, a});
    }
    list.push_back(translucent);
    list.push_back({"clear.png", 32, 16, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(32 * 16 * 4, 0)});
    return list;
}

}  // namespace

// Loaded ahead on either path, every picture reads back on the screen's
// context as the synchronous load of the same file gives it, with the same
// size, format and flags; broken and missing files are answered with null.
// With the upload context, no store is made on the main thread.
class TextureUploadsOnEitherPath : public TextureUploadsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TextureUploadsOnEitherPath, AsyncPicturesMatchSynchronousLoads) {
    const bool shared = GetParam();
    if (shared) useUploadContext();
    // Small bands, so that the loader fills the first picture (made four
    // bytes a texel: 160-byte rows, three to a band) in eight of them; the
    // others fit in one.
    ASSERT_TRUE(cache->setStoreBandBytes(600));
    const TextureCache::LoaderStats before = cache->getLoaderStats();
    std::vector<std::string> paths;
    std::vector<std::string> copies;
    for (const Picture& picture : pictures()) {
        paths.push_back(writePng(picture.name, picture.width, picture.height, picture.colorType, picture.pixels));
        copies.push_back(writePng(std::string("sync-") + picture.name, picture.width, picture.height,
                                  picture.colorType, picture.pixels));
    }
    paths.push_back(writeFile("broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}));
    paths.push_back(dir + "/missing.png");

    std::map<std::string, Texture2D*> answers;
    GLCallLog::start();
    for (const std::string& path : paths) {
        cache->addImageAsync(path, [&answers, path](Texture2D* texture) { answers[path] = texture; });
    }
    stepUntilAllAnswered();
    GLCallLog::stop();
    const int mainThreadStores = GLCallLog::count("glTexImage2D", std::this_thread::get_id());
    const int allStores = GLCallLog::count("glTexImage2D");
    const int mainThreadBands = GLCallLog::count("glTexSubImage2D", std::this_thread::get_id());
    const int allBands = GLCallLog::count("glTexSubImage2D");
    ASSERT_EQ(answers.size(), paths.size());

    const int made = cache->getLoaderStats().storesMade - before.storesMade;
    if (shared) {
        EXPECT_EQ(mainThreadStores, 0) << GLCallLog::describe();
        EXPECT_EQ(allStores, 3);
        EXPECT_EQ(made, 3);
        EXPECT_EQ(allBands, 8);
        EXPECT_EQ(mainThreadBands, 0);
    } else {
        EXPECT_EQ(mainThreadStores, 3);
        EXPECT_EQ(made, 0);
    }
    EXPECT_EQ(answers[dir + "/broken.png"], nullptr);
    EXPECT_EQ(answers[dir + "/missing.png"], nullptr);

    const std::vector<Picture> list = pictures();
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].name);
        Texture2D* loaded = answers[paths[i]];
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(cache->getTextureForKey(paths[i]), loaded);
        Texture2D* sync = cache->addImage(copies[i]);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(loaded->getPixelsWide(), list[i].width);
        EXPECT_EQ(loaded->getPixelsHigh(), list[i].height);
        EXPECT_EQ(loaded->getPixelFormat(), sync->getPixelFormat());
        EXPECT_EQ(loaded->isOpaque(), sync->isOpaque());
        EXPECT_EQ(loaded->isClear(), sync->isClear());
        EXPECT_EQ(loaded->isStoredAsOneTexel(), sync->isStoredAsOneTexel());
        EXPECT_EQ(loaded->hasPremultipliedAlpha(), sync->hasPremultipliedAlpha());
        EXPECT_EQ(loaded->getContentSizeInPixels().width, static_cast<float>(list[i].width));
        EXPECT_NE(loaded->getGLProgram(), nullptr);
        const Bytes pixels = readBack(loaded);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels, readBack(sync));
    }
    // Full alpha, read back as stored: the file's own bytes.
    const Bytes opaque = readBack(answers[paths[0]]);
    for (std::size_t p = 0; p < opaque.size() / 4; ++p) {
        ASSERT_EQ(opaque[p * 4], list[0].pixels[p * 3]) << p;
        ASSERT_EQ(opaque[p * 4 + 1], list[0].pixels[p * 3 + 1]) << p;
        ASSERT_EQ(opaque[p * 4 + 2], list[0].pixels[p * 3 + 2]) << p;
        ASSERT_EQ(opaque[p * 4 + 3], 255) << p;
    }
    EXPECT_TRUE(answers[paths[0]]->isOpaque());
    EXPECT_TRUE(answers[paths[2]]->isStoredAsOneTexel());
}

INSTANTIATE_TEST_SUITE_P(Stores, TextureUploadsOnEitherPath, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnTheLoaderThread" : "OnTheMainThread";
                         });

// A store the loader made for a file that a synchronous load cached in the
// meantime, and the stores of requests unbound and still waiting at quit,
// are deleted: the share group holds only the textures the cache keeps.
TEST_F(TextureUploadsTest, StoresNobodyTakesAreDeleted) {
    useUploadContext();
    const Bytes rgba(64 * 64 * 4, 90);
    const std::string raced = writePng("raced.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
    const int before = liveTextureNames();

    std::vector<Texture2D*> answers;
    cache->addImageAsync(raced, [&answers](Texture2D* texture) { answers.push_back(texture); });
    waitUntilLoaderHandled(1);
    ASSERT_EQ(cache->getLoaderStats().storesMade, 1);
    Texture2D* sync = cache->addImage(raced);
    ASSERT_NE(sync, nullptr);
    stepUntilAllAnswered();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], sync);
    EXPECT_EQ(liveTextureNames(), before + 1) << "the loader's store for the raced file is left";

    // Stores made and waiting for a poll that never comes: their requests
    // are unbound, then the cache quits.
    int called = 0;
    constexpr int kWaiting = 6;
    for (int i = 0; i < kWaiting; ++i) {
        const std::string path = writePng("waiting" + std::to_string(i) + ".png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
        cache->addImageAsync(path, [&called](Texture2D*) { ++called; });
    }
    waitUntilLoaderHandled(1 + kWaiting);
    EXPECT_EQ(cache->getLoaderStats().storesMade, 1 + kWaiting);
    EXPECT_GT(liveTextureNames(), before + 1);
    cache->unbindAllImageAsync();
    cache->waitForQuit();
    EXPECT_EQ(liveTextureNames(), before + 1) << "stores of unanswered requests outlive the quit";
    stepper.step(2);
    EXPECT_EQ(called, 0);

    // A loader started again has no upload context: the poll makes the store.
    const std::string later = writePng("later.png", 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(8 * 8 * 4, 7));
    cache->addImageAsync(later, nullptr);
    stepUntilAllAnswered();
    EXPECT_NE(cache->getTextureForKey(later), nullptr);
    EXPECT_EQ(cache->getLoaderStats().storesMade, 1 + kWaiting);
}

// A large picture goes into an empty store in bands of whole rows, each in
// a run of calls of its own that the screen's context can come between:
// every GL call is inside a run, and every texel reads
// back as the synchronous load of the same file gives it, whatever the
// rows' length, the last band's height or the pixel format; a picture
// within one band goes in one call.
TEST_F(TextureUploadsTest, PicturesMadeInBandsEqualSynchronousLoads) {
    struct Case {
        const char* name;
        int width;
        int height;
        int colorType;
        PixelFormat format;
        std::size_t bandBytes;
        int bands;  // 0: one call, no bands
    };
    constexpr PixelFormat kRGBA = PixelFormat::RGBA8888;
    const Case cases[] = {
        // 148-byte rows, six to a band: the last band has five.
        {"rgba-odd-height", 37, 101, PNG_COLOR_TYPE_RGB_ALPHA, kRGBA, 1000, 17},
        // Kept as three bytes a texel: 135-byte rows (one-byte alignment),
        // seven to a band, two in the last.
        {"rgb-odd-rows", 45, 79, PNG_COLOR_TYPE_RGB, PixelFormat::RGB888, 1000, 12},
        // The same picture made four bytes a texel, as the loader makes it:
        // 180-byte rows, five to a band, four in the last.
        {"rgb-as-rgba", 45, 79, PNG_COLOR_TYPE_RGB, kRGBA, 1000, 16},
        // Rows longer than a band: one row each.
        {"rows-over-a-band", 300, 5, PNG_COLOR_TYPE_RGB_ALPHA, kRGBA, 1000, 5},
        {"within-one-band", 8, 4, PNG_COLOR_TYPE_RGB_ALPHA, kRGBA, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
        Bytes pixels;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                pixels.push_back(static_cast<unsigned char>(x * 7 + y));
                pixels.push_back(static_cast<unsigned char>(y * 3));
                pixels.push_back(static_cast<unsigned char>(255 - x));
                if (channels == 4) pixels.push_back(static_cast<unsigned char>((x + y) % 2 ? 255 : 200));
            }
        }
        const std::string path = writePng(std::string(c.name) + ".png", c.width, c.height, c.colorType, pixels);
        const std::string copy =
            writePng(std::string("sync-") + c.name + ".png", c.width, c.height, c.colorType, pixels);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path));

        // Where each run of calls began and ended in the log.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        StoreBands bands;
        bands.bandBytes = c.bandBytes;
        bands.beginCalls = [&runs] { runs.emplace_back(GLCallLog::calls().size(), 0); };
        bands.endCalls = [&runs] { runs.back().second = GLCallLog::calls().size(); };
        TextureStore store;
        GLCallLog::start();
        const bool made = makeTextureStore(*image, c.format, 0, store, bands);
        GLCallLog::stop();
        image->release();
        ASSERT_TRUE(made);
        EXPECT_EQ(GLCallLog::count("glTexSubImage2D"), c.bands) << GLCallLog::describe();
        EXPECT_EQ(GLCallLog::count("glTexImage2D"), 1);
        // A run for each band, and every call inside one.
        ASSERT_EQ(runs.size(), static_cast<std::size_t>(std::max(1, c.bands)));
        std::size_t inside = 0;
        for (const auto& [begin, end] : runs) {
            EXPECT_LE(begin, end);
            inside += end - begin;
        }
        EXPECT_EQ(runs.front().first, 0u);
        EXPECT_EQ(inside, GLCallLog::calls().size()) << GLCallLog::describe();

        auto* banded = new Texture2D();
        ASSERT_TRUE(banded->initWithStore(store));
        Texture2D* sync = cache->addImage(copy);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(banded->getPixelFormat(), c.format);
        EXPECT_EQ(banded->isOpaque(), sync->isOpaque());
        const Bytes read = readBack(banded);
        ASSERT_EQ(read.size(), static_cast<std::size_t>(c.width * c.height * 4));
        EXPECT_EQ(read, readBack(sync));
        banded->release();
    }
}

// The loader makes no GL call while the main thread draws a frame (the
// driver's check of what every context's drawing holds, made as a store is
// filled, read freed memory when the screen's context ended its drawing
// meanwhile), and makes its stores between frames.
TEST_F(TextureUploadsTest, TheLoaderMakesNoStoreInsideAFrame) {
    useUploadContext();
    const Bytes pixels(32 * 32 * 4, 60);
    // The loader started and its context made current.
    cache->addImageAsync(writePng("first.png", 32, 32, PNG_COLOR_TYPE_RGB_ALPHA, pixels), nullptr);
    stepUntilAllAnswered();
    ASSERT_EQ(cache->getLoaderStats().storesMade, 1);

    const std::string path = writePng("held.png", 32, 32, PNG_COLOR_TYPE_RGB_ALPHA, pixels);
    {
        FrameGate::MainThreadWork frame(&FrameGate::mainLoop());
        GLCallLog::start();
        cache->addImageAsync(path, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (cache->getLoaderStats().imagesDecoded < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(cache->getLoaderStats().imagesDecoded, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        GLCallLog::stop();
        EXPECT_EQ(GLCallLog::calls().size(), 0u) << GLCallLog::describe();
        EXPECT_EQ(cache->getLoaderStats().storesMade, 1);
    }
    waitUntilLoaderHandled(2);
    EXPECT_EQ(cache->getLoaderStats().storesMade, 2);
    stepUntilAllAnswered();
    EXPECT_NE(cache->getTextureForKey(path), nullptr);
}

// The loader makes stores on its context while the main thread draws
// frames, makes its own and deletes the loader's for files it loaded
// first: every picture reads back whole on the screen's context.
TEST_F(TextureUploadsTest, StoresMadeOnBothContextsAtOnce) {
    useUploadContext();
    constexpr int kRounds = 3;
    constexpr int kFiles = 24;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> ahead;
        std::vector<std::string> now;
        std::vector<Bytes> contents;
        for (int i = 0; i < kFiles; ++i) {
            const int side = 24 + (i * 7 + round) % 40;
            Bytes pixels;
            for (int p = 0; p < side * side; ++p) {
                pixels.insert(pixels.end(), {static_cast<unsigned char>(p + i), static_cast<unsigned char>(round * 30 + i),
                                             static_cast<unsigned char>(p / side), 255});
            }
            const std::string tag = std::to_string(round) + "-" + std::to_string(i) + ".png";
            ahead.push_back(writePng("ahead" + tag, side, side, PNG_COLOR_TYPE_RGB_ALPHA, pixels));
            now.push_back(writePng("now" + tag, side, side, PNG_COLOR_TYPE_RGB_ALPHA, pixels));
        }
        for (const std::string& path : ahead) cache->addImageAsync(path, nullptr);
        for (int i = 0; i < kFiles; ++i) {
            // A file of its own, and every other one raced against the loader.
            ASSERT_NE(cache->addImage(now[i]), nullptr);
            if (i % 2 == 0) {
                ASSERT_NE(cache->addImage(ahead[i]), nullptr);
            }
            stepper.step();
        }
        stepUntilAllAnswered();
        for (int i = 0; i < kFiles; ++i) {
            Texture2D* a = cache->getTextureForKey(ahead[i]);
            Texture2D* b = cache->getTextureForKey(now[i]);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(readBack(a), readBack(b)) << ahead[i];
        }
    }
}
