// A picture file that does not load names itself and says why, once, at
// error level: through the texture cache, the way sprites load pictures,
// and on its loader thread.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "support/FrameStepper.h"
#include "support/ImageFixtures.h"
#include "support/LogRecorder.h"

using namespace engine;
using fixtures::Bytes;

namespace {

// The pictures live in a folder of their own; the texture cache is the
// director's, as sprites find it.
class PictureFileErrors : public ::testing::Test {
protected:
    void SetUp() override {
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        Director::getInstance()->setOpenGLView(view);
        cache = Director::getInstance()->getTextureCache();
        dir = (std::filesystem::temp_directory_path() / "picture_errors_XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
    }
    void TearDown() override {
        Director::getInstance()->end();
        stepper.tickWithoutTime();  // the purge joins the loader
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static constexpr std::uint32_t kKey[4] = {1, 2, 3, 4};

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
            {write("zeroed.png",
                   [&] {
                       Bytes b = whole;
                       for (std::size_t i = 40; i < b.size(); ++i) b[i] = 0;
                       return b;
                   }()),
             "damaged or unsupported PNG data"},
            {write("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}),
             "no picture format this engine reads"},
            // TGA has no signature: a refused one is named by its header.
            {write("mapped.tga", fixtures::tga(1, 2, 2, 8, 0, Bytes(4, 0))),
             "colour-mapped TGA, which this engine does not read"},
            {write("fifteen.tga", fixtures::tga(2, 2, 2, 15, 0, Bytes(8, 0))),
             "true-colour TGA of 15-bit pixels, which this engine does not read"},
            {write("cut.tga", fixtures::tga(2, 2, 2, 24, 0, Bytes(11, 0))), "damaged TGA data"},
            {write("one-bit.tga", fixtures::tga(3, 8, 1, 1, 0, Bytes(1, 0xAA))),
             "grey TGA of 1-bit pixels, which this engine does not read"},
            {write("float.tif", fixtures::encodeTiffSamples({.width = 2,
                                                             .height = 2,
                                                             .bitsPerSample = 32,
                                                             .sampleFormat = 3,  // IEEE floating point
                                                             .samples = Bytes(16, 0)})),
             "TIFF of 32-bit floating-point samples, which this engine does not read"},
            // No key is set: the program never gave one.
            {write("masked.png.ccz", fixtures::maskCcz(fixtures::ccz(whole), kKey)),
             "masked CCZ data, and the program has set no key to unmask it"},
            {write("cut.png.ccz",
                   [&] {
                       Bytes b = fixtures::ccz(whole);
                       b.resize(b.size() - 8);
                       return b;
                   }()),
             "damaged or unsupported CCZ data"},
            {write("empty.png", Bytes{}), "empty or unreadable"},
            // Refused from its size, unread: a gigabyte that takes no room.
            {[&] {
                 const std::string path = write("huge.png", whole);
                 EXPECT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);
                 return path;
             }(),
             "1073741824 bytes, over the 256 MiB a file read here may have; not read"},
            {dir + "/missing.png", "no such file"},
        };
    }

    testing_support::FrameStepper stepper;
    TextureCache* cache = nullptr;
    std::string dir;
};

// Traces (a main-thread decode is named at trace level) are for whoever
// chases a slow frame; errors and warnings are what a damaged file owes.
std::vector<std::string> errorsAndWarnings(const testing_support::LogRecorder& log) {
    std::vector<std::string> shown;
    for (const std::string& line : log.lines()) {
        if (line.rfind("error: ", 0) == 0 || line.rfind("warning: ", 0) == 0) shown.push_back(line);
    }
    return shown;
}

TEST_F(PictureFileErrors, EachDamagedOrMissingPictureLogsOneErrorNamingIt) {
    const std::string good = write("good.png", png());
    for (const Damaged& file : damagedFiles()) {
        testing_support::LogRecorder log;
        EXPECT_EQ(cache->addImage(file.path), nullptr) << file.path;
        const std::vector<std::string> lines = errorsAndWarnings(log);
        ASSERT_EQ(lines.size(), 1u) << file.path;
        EXPECT_EQ(lines[0].rfind("error: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(file.path + ": "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(file.why), std::string::npos) << lines[0];
    }
    // A sound picture says nothing.
    testing_support::LogRecorder log;
    EXPECT_NE(cache->addImage(good), nullptr);
    EXPECT_TRUE(errorsAndWarnings(log).empty());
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
    stepper.stepUntil([&] { return answered >= static_cast<int>(damaged.size()); });
    ASSERT_EQ(answered, static_cast<int>(damaged.size()));
    for (const Damaged& file : damaged) {
        EXPECT_EQ(log.count(file.path + ": "), 1) << file.path;
    }
    EXPECT_EQ(log.count("error: "), static_cast<int>(damaged.size()));
}

}  // namespace
