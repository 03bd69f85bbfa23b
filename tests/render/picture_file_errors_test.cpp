// A picture file that does not load names itself and says why, once, at
// error level: through the texture cache, the way sprites load pictures,
// and on its loader thread.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "support/FrameStepper.h"
#include "support/ImageFixtures.h"
#include "support/LogRecorder.h"

using namespace engine;
using fixtures::Bytes;

namespace {

class PictureFileErrors : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/picture_errors_XXXXXX";
        dir = mkdtemp(folder);
        director = Director::getInstance();
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        cache = director->getTextureCache();
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge joins the loader
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(dir.c_str());
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }

    static Bytes png() {
        const Bytes rgba(8 * 8 * 4, 200);
        return fixtures::encodePng(fixtures::pngSpec(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
    }

    // The fixtures: each file and what its error line says after its name.
    struct Damaged {
        std::string path;
        const char* why;
    };
    std::vector<Damaged> damagedFiles() {
        const Bytes whole = png();
        return {
            {write("cut.png", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))),
             "damaged or unsupported PNG data"},
            {write("zeroed.png", [&] {
                 Bytes b = whole;
                 for (std::size_t i = 40; i < b.size(); ++i) b[i] = 0;
                 return b;
             }()),
             "damaged or unsupported PNG data"},
            {write("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}),
             "no picture format this engine reads"},
            {write("empty.png", Bytes{}), "empty or unreadable"},
            {dir + "/missing.png", "no such file"},
        };
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    TextureCache* cache = nullptr;
    std::string dir;
    std::vector<std::string> files;
};

TEST_F(PictureFileErrors, EachDamagedOrMissingPictureLogsOneErrorNamingIt) {
    const std::string good = write("good.png", png());
    for (const Damaged& file : damagedFiles()) {
        testing_support::LogRecorder log;
        EXPECT_EQ(cache->addImage(file.path), nullptr) << file.path;
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << file.path;
        EXPECT_EQ(lines[0].rfind("error: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(file.path + ": "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(file.why), std::string::npos) << lines[0];
    }
    // A sound picture says nothing.
    testing_support::LogRecorder log;
    EXPECT_NE(cache->addImage(good), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PictureFileErrors, TheLoaderThreadNamesTheFilesItCannotLoad) {
    const std::vector<Damaged> damaged = damagedFiles();
    testing_support::LogRecorder log;
    int answered = 0;
    for (const Damaged& file : damaged) {
        cache->addImageAsync(file.path, [&](Texture2D* texture) {
            EXPECT_EQ(texture, nullptr);
            ++answered;
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered < static_cast<int>(damaged.size()) && std::chrono::steady_clock::now() < deadline) {
        stepper.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(answered, static_cast<int>(damaged.size()));
    for (const Damaged& file : damaged) {
        EXPECT_EQ(log.count(file.path + ": "), 1) << file.path;
    }
    EXPECT_EQ(log.count("error: "), static_cast<int>(damaged.size()));
}

}  // namespace
