// Textures of pictures loaded ahead: the loader makes no GL call, the main
// thread makes each store in steps (a large one empty first, then in bands
// of rows) over as many frames as its budget needs, the screen reads back
// what the files hold, no store that nobody takes outlives the quit, and
// the decoded pixels held ahead stay within the loader's bound and go once
// their store is whole.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureStore.h"
#include "engine/scene/Director.h"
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
        testing_support::FrameStepper::waitForLoader(
            [this, requests] { return cache->getLoaderStats().requestsHandled >= requests; });
        ASSERT_EQ(cache->getLoaderStats().requestsHandled, requests);
    }
    static bool waitUntilLoaderIdle(TextureCache* cache) {
        return testing_support::FrameStepper::waitForLoader([cache] { return cache->isLoaderIdle(); });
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
        opaque.pixels.insert(opaque.pixels.end(),
                             {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 40 * 9),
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

// Loaded ahead, every picture reads back on the screen's context as the
// synchronous load of the same file gives it, with the same size, format
// and flags; broken and missing files (a missing relative name too, which
// the loader is not given to search for) are answered with null. Every
// store is made and filled on the main thread, the large one in bands.
TEST_F(TextureUploadsTest, AsyncPicturesMatchSynchronousLoads) {
    // Small bands, so that the first picture (made four bytes a texel:
    // 160-byte rows, three to a band) goes up in eight of them; the others
    // fit in one.
    ASSERT_TRUE(cache->setStoreBandBytes(600));
    std::vector<std::string> paths;
    std::vector<std::string> copies;
    for (const Picture& picture : pictures()) {
        paths.push_back(writePng(picture.name, picture.width, picture.height, picture.colorType, picture.pixels));
        copies.push_back(writePng(std::string("sync-") + picture.name, picture.width, picture.height, picture.colorType,
                                  picture.pixels));
    }
    paths.push_back(writeFile("broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}));
    paths.push_back(dir + "/missing.png");
    paths.push_back("nowhere/missing.png");

    std::map<std::string, Texture2D*> answers;
    GLCallLog::start();
    for (const std::string& path : paths) {
        cache->addImageAsync(path, [&answers, path](Texture2D* texture) { answers[path] = texture; });
    }
    stepUntilAllAnswered();
    GLCallLog::stop();
    ASSERT_EQ(answers.size(), paths.size());
    const auto main = std::this_thread::get_id();
    EXPECT_EQ(GLCallLog::count("glTexImage2D", main), 3) << GLCallLog::describe();
    EXPECT_EQ(GLCallLog::count("glTexSubImage2D", main), 8);
    for (const auto& call : GLCallLog::calls()) {
        EXPECT_EQ(call.thread, main) << call.name << " off the main thread";
    }
    EXPECT_EQ(answers[dir + "/broken.png"], nullptr);
    EXPECT_EQ(answers[dir + "/missing.png"], nullptr);
    EXPECT_EQ(answers["nowhere/missing.png"], nullptr);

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

// With a budget that a single step spends, a large picture takes a frame
// for its empty store and one for each band, and is answered in the frame
// of its last band; the small picture behind it waits its turn.
TEST_F(TextureUploadsTest, ALargePictureGoesUpOverSeveralFramesAStepEach) {
    cache->setUploadBudget(std::chrono::microseconds(0));
    ASSERT_TRUE(cache->setStoreBandBytes(64 * 4 * 16));
    const Bytes pixels(64 * 64 * 4, 77);
    const std::string large = writePng("large.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, pixels);
    const std::string copy = writePng("sync-large.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, pixels);
    const std::string small = writePng("small.png", 4, 4, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(4 * 4 * 4, 99));
    std::vector<std::string> answered;
    for (const std::string& path : {large, small}) {
        cache->addImageAsync(path, [&answered, path](Texture2D* texture) {
            EXPECT_NE(texture, nullptr);
            answered.push_back(path);
        });
    }
    waitUntilLoaderHandled(2);

    // Each frame's store calls, until both are answered.
    std::vector<std::pair<int, int>> frames;
    while (answered.size() < 2 && frames.size() < 20) {
        GLCallLog::start();
        stepper.step();
        GLCallLog::stop();
        const int made = GLCallLog::count("glTexImage2D");
        const int bands = GLCallLog::count("glTexSubImage2D");
        if (made + bands > 0) frames.emplace_back(made, bands);
        if (answered.size() == 1) {
            EXPECT_EQ(answered[0], large);
        }
    }
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 0}};
    EXPECT_EQ(frames, expected);
    ASSERT_EQ(answered, (std::vector<std::string>{large, small}));
    EXPECT_EQ(readBack(cache->getTextureForKey(large)), readBack(cache->addImage(copy)));
}

// A texture cached meanwhile takes no store of the loader's result, and a
// store half made when the cache quits is deleted, its requester never
// called: the share group holds only the textures the cache keeps.
TEST_F(TextureUploadsTest, StoresNobodyTakesAreDeleted) {
    const Bytes rgba(64 * 64 * 4, 90);
    const std::string raced = writePng("raced.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
    const int before = liveTextureNames();

    std::vector<Texture2D*> answers;
    cache->addImageAsync(raced, [&answers](Texture2D* texture) { answers.push_back(texture); });
    waitUntilLoaderHandled(1);
    Texture2D* sync = cache->addImage(raced);
    ASSERT_NE(sync, nullptr);
    stepUntilAllAnswered();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], sync);
    EXPECT_EQ(liveTextureNames(), before + 1) << "a second store for the raced file";

    cache->setUploadBudget(std::chrono::microseconds(0));
    ASSERT_TRUE(cache->setStoreBandBytes(64 * 4 * 8));
    int called = 0;
    cache->addImageAsync(writePng("half.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, rgba),
                         [&called](Texture2D*) { ++called; });
    waitUntilLoaderHandled(2);
    stepper.step(3);
    EXPECT_EQ(liveTextureNames(), before + 2) << "the store half made";
    cache->waitForQuit();
    EXPECT_EQ(liveTextureNames(), before + 1) << "the half-made store outlives the quit";
    stepper.step(2);
    EXPECT_EQ(called, 0);
}

// A picture goes into an empty store in a step of its own, then a band of
// whole rows each step, and every texel reads back as the synchronous load
// of the same file gives it, whatever the rows' length, the last band's
// height or the pixel format; a picture within one band goes in one step.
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
        std::unique_ptr<TextureUpload> upload = TextureUpload::prepare(image, c.format);
        image->release();
        ASSERT_NE(upload, nullptr);
        upload->setBandBytes(c.bandBytes);

        // Each step's store calls.
        std::vector<std::pair<int, int>> steps;
        bool done = false;
        while (!done && steps.size() < 100) {
            GLCallLog::start();
            done = upload->step();
            GLCallLog::stop();
            steps.emplace_back(GLCallLog::count("glTexImage2D"), GLCallLog::count("glTexSubImage2D"));
        }
        ASSERT_FALSE(upload->failed());
        std::vector<std::pair<int, int>> expected(1 + static_cast<std::size_t>(c.bands), {0, 1});
        expected[0] = {1, 0};
        EXPECT_EQ(steps, expected);

        auto* banded = new Texture2D();
        ASSERT_TRUE(banded->initWithStore(upload->take()));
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

// Pictures loaded ahead while the main thread loads others, and some of the
// same files, itself: every picture reads back whole.
TEST_F(TextureUploadsTest, PicturesLoadedAheadAndNowReadBackAlike) {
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
                pixels.insert(pixels.end(),
                              {static_cast<unsigned char>(p + i), static_cast<unsigned char>(round * 30 + i),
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

// A picture's pixels are held only until its store is whole: an upload in
// bands holds them through its last band and none after, while the upload
// itself lives on; a converted copy is held alone, without the decoded
// picture beside it; a clear picture, stored as one texel, holds none at
// all. The cache counts a result's pixels against the loader's bound until
// then, and not after.
TEST_F(TextureUploadsTest, DecodedPixelsGoOnceTheirStoreIsWhole) {
    struct Case {
        const char* what;
        PixelFormat format;
        unsigned char value;
        std::size_t heldBeforeUpload;
    };
    constexpr int kSide = 32;
    constexpr std::size_t kTexels = kSide * kSide;
    const std::vector<Case> cases = {
        {"as decoded", PixelFormat::RGBA8888, 120, kTexels * 4},
        {"converted", PixelFormat::RGBA4444, 120, kTexels * 2},
        {"clear", PixelFormat::RGBA8888, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes rgba(kTexels * 4, c.value);
        auto image = RefPtr<Image>::adopt(new Image());
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kSide, kSide, 8, false));
        std::unique_ptr<TextureUpload> upload = TextureUpload::prepare(image.get(), c.format);
        image = nullptr;
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->heldBytes(), c.heldBeforeUpload);
        upload->setBandBytes(kSide * 4 * 8);
        int steps = 0;
        while (!upload->step()) {
            EXPECT_EQ(upload->heldBytes(), c.heldBeforeUpload) << "let go before the last band, step " << steps;
            ASSERT_LT(++steps, 20);
        }
        EXPECT_FALSE(upload->failed());
        EXPECT_EQ(upload->heldBytes(), 0u);
        auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
        ASSERT_TRUE(texture->initWithStore(upload->take()));
    }

    cache->setUploadBudget(std::chrono::microseconds(0));
    ASSERT_TRUE(cache->setStoreBandBytes(kSide * 4 * 8));
    Texture2D* answer = nullptr;
    cache->addImageAsync(writePng("ahead.png", kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(kTexels * 4, 50)),
                         [&answer](Texture2D* texture) { answer = texture; });
    waitUntilLoaderHandled(1);
    EXPECT_EQ(cache->getBytesAhead(), kTexels * 4);
    stepper.step(2);  // its empty store, then a band
    ASSERT_EQ(answer, nullptr);
    EXPECT_EQ(cache->getBytesAhead(), kTexels * 4);
    stepUntilAllAnswered();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(cache->getBytesAhead(), 0u);
}

// Decoded ahead, the loader holds no more than its bound: past it, the next
// picture waits in its hand (the loader counts as idle, so that a frame
// waiting for it goes on) until the poll has made room, and every request
// is still answered, in order, with its own picture. A lone picture larger
// than the bound goes all the same, and a quit ends a loader waiting for
// room at once without answering anyone.
TEST_F(TextureUploadsTest, TheLoaderHoldsAtMostItsBoundAheadAndDropsNoRequest) {
    constexpr int kSide = 32;
    constexpr std::size_t kPictureBytes = kSide * kSide * 4;
    cache->setBytesAheadBound(2 * kPictureBytes);
    cache->setUploadBudget(std::chrono::microseconds(0));
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(writePng("bound" + std::to_string(i) + ".png", kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA,
                                 Bytes(kPictureBytes, static_cast<unsigned char>(10 + 40 * i))));
    }
    std::vector<std::string> answered;
    for (const std::string& path : paths) {
        cache->addImageAsync(path, [this, &answered, path](Texture2D* texture) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture, cache->getTextureForKey(path));
            answered.push_back(path);
        });
    }
    ASSERT_TRUE(waitUntilLoaderIdle(cache));
    EXPECT_EQ(cache->getLoaderStats().requestsHandled, 2) << "the loader went past its bound";
    EXPECT_EQ(cache->getBytesAhead(), 2 * kPictureBytes);
    EXPECT_EQ(cache->getPendingRequestCount(), 6);

    stepUntilAllAnswered();
    EXPECT_EQ(answered, paths);
    EXPECT_EQ(cache->getPeakBytesAhead(), 2 * kPictureBytes);
    EXPECT_EQ(cache->getBytesAhead(), 0u);
    EXPECT_EQ(cache->getMainThreadDecodes(), 0);

    cache->setBytesAheadBound(kPictureBytes / 2);
    Texture2D* large = nullptr;
    cache->addImageAsync(writePng("larger.png", kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(kPictureBytes, 7)),
                         [&large](Texture2D* texture) { large = texture; });
    stepUntilAllAnswered();
    EXPECT_NE(large, nullptr);

    int called = 0;
    for (int i = 0; i < 3; ++i) {
        cache->addImageAsync(writePng("quit" + std::to_string(i) + ".png", kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA,
                                      Bytes(kPictureBytes, 9)),
                             [&called](Texture2D*) { ++called; });
    }
    waitUntilLoaderIdle(cache);
    cache->waitForQuit();
    EXPECT_EQ(cache->getPendingRequestCount(), 0);
    EXPECT_EQ(cache->getBytesAhead(), 0u);
    stepper.step(2);
    EXPECT_EQ(called, 0);
}

// A loader given room is busy from that moment, not from when its thread
// wakes: a frame paced on the loader (fixed steps) must not start while the
// loader is about to deliver, or the frames a run plays would depend on the
// scheduler. Each round asks the instant the room is made, before the
// thread can have run; the third picture keeps the loader busy after.
TEST_F(TextureUploadsTest, ALoaderGivenRoomIsBusyBeforeItsThreadWakes) {
    constexpr int kSide = 16;
    constexpr std::size_t kPictureBytes = kSide * kSide * 4;
    cache->setUploadBudget(std::chrono::microseconds(0));
    cache->setLoaderDelay(std::chrono::milliseconds(50));
    for (int round = 0; round < 3; ++round) {
        cache->setBytesAheadBound(kPictureBytes);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "room" + std::to_string(round) + std::to_string(i) + ".png";
            cache->addImageAsync(writePng(name, kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(kPictureBytes, 50)),
                                 nullptr);
        }
        ASSERT_TRUE(waitUntilLoaderIdle(cache));
        ASSERT_EQ(cache->getBytesAhead(), kPictureBytes) << "the second picture waits for room";
        cache->setBytesAheadBound(2 * kPictureBytes);
        EXPECT_FALSE(cache->isLoaderIdle()) << "round " << round << ": idle while given room";
        stepUntilAllAnswered();
    }
    cache->setLoaderDelay(std::chrono::milliseconds(0));
}
