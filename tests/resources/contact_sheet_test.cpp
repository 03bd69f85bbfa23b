// Contact sheets of the rooms: every location's main room of every stage
// (contact-sheet.png), and every other room, close-up and puzzle of the
// locations (rooms-sheet.png), drawn headless as the play scene places them
// and shrunk into pictures in the build tree, for a person to look at.
// Each main room must draw something other than one flat colour (a gimmick
// or close-up may start with everything hidden).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFiles.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136, kShrink = 4, kColumns = 7;

// A headless director on the game's resources, running an empty scene that
// each room is added to in turn.
class ContactSheet : public testing::Test {
protected:
    void SetUp() override {
        // Keeps the software rasteriser's own allocations out of the leak check.
        testing_support::GLCallLog::stop();
        director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createHeadless(kWidth, kHeight);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(engine::Director::PROJECTION_2D);
        static_cast<engine::FileUtilsLinux*>(engine::FileUtils::getInstance())
            ->setResourceRoot(std::string(GAME_RESOURCES) + "/");
        scene = engine::Scene::create();
        director->runWithScene(scene);
        stepper.step(2);
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
    testing_support::FrameStepper stepper;
};

TEST_F(ContactSheet, EveryMainRoomDrawsAndIsCollectedIntoOnePicture) {
    const char* locations[] = {"Barn", "PhantomForest", "FrogVillage", "CastleOfKing", "CastleOfWitch"};
    const int rows = 5;
    testing_support::Pixels sheet;
    sheet.width = kColumns * kWidth / kShrink;
    sheet.height = rows * kHeight / kShrink;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width * sheet.height * 4), 40);
    int drawn = 0;
    for (int row = 0; row < rows; ++row) {
        for (int stage = 1; stage <= kColumns; ++stage) {
            char file[96];
            std::snprintf(file, sizeof file, "CCB/Games/Location/%s/mainStage%02d.ccbi", locations[row], stage);
            if (!engine::FileUtils::getInstance()->isFileExist(file)) continue;
            SCOPED_TRACE(file);
            gamefiles::GameFile room = gamefiles::readGameFile(file);
            ASSERT_NE(room.root, nullptr);
            room.root->setPosition(0, kHeight);
            // A room the stage reads without showing it is empty on purpose.
            const bool empty = room.root->getChildrenCount() == 0;
            scene->addChild(room.root);
            stepper.step(2);
            const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kWidth, kHeight);
            scene->removeChild(room.root, true);
            room.release();
            engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
            ++drawn;

            bool varied = false;
            for (int y = 0; y < kHeight; y += kShrink) {
                for (int x = 0; x < kWidth; x += kShrink) {
                    const std::size_t from = static_cast<std::size_t>((y * kWidth + x) * 4);
                    const int sx = (stage - 1) * kWidth / kShrink + x / kShrink;
                    const int sy = row * kHeight / kShrink + y / kShrink;
                    const std::size_t to = static_cast<std::size_t>((sy * sheet.width + sx) * 4);
                    for (int c = 0; c < 4; ++c) sheet.rgba[to + c] = pixels.rgba[from + c];
                    varied = varied || pixels.at(x, y) != pixels.at(0, 0);
                }
            }
            EXPECT_TRUE(varied || empty) << "the room draws one flat colour";
        }
    }
    // The play scene has a main room for every stage of the Barn at least.
    EXPECT_GE(drawn, 7);
    EXPECT_TRUE(testing_support::writePng(std::string(CONTACT_SHEET_PATH), sheet));
}

TEST_F(ContactSheet, EveryOtherRoomAndCloseUpDrawsAndIsCollectedIntoOnePicture) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(GAME_RESOURCES) / "CCB/Games/Location")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".ccbi" && name.rfind("mainStage", 0) != 0)
            files.push_back(fs::relative(entry.path(), GAME_RESOURCES).string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    constexpr int kColumns = 10;
    const int rows = static_cast<int>((files.size() + kColumns - 1) / kColumns);
    testing_support::Pixels sheet;
    sheet.width = kColumns * kWidth / kShrink;
    sheet.height = rows * kHeight / kShrink;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width * sheet.height * 4), 40);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        gamefiles::GameFile room = gamefiles::readGameFile(files[i]);
        ASSERT_NE(room.root, nullptr);
        room.root->setPosition(0, kHeight);
        scene->addChild(room.root);
        stepper.step(2);
        const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kWidth, kHeight);
        scene->removeChild(room.root, true);
        room.release();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        const int column = static_cast<int>(i % kColumns), row = static_cast<int>(i / kColumns);
        for (int y = 0; y < kHeight; y += kShrink) {
            for (int x = 0; x < kWidth; x += kShrink) {
                const std::size_t from = static_cast<std::size_t>((y * kWidth + x) * 4);
                const int sx = column * kWidth / kShrink + x / kShrink, sy = row * kHeight / kShrink + y / kShrink;
                const std::size_t to = static_cast<std::size_t>((sy * sheet.width + sx) * 4);
                for (int c = 0; c < 4; ++c) sheet.rgba[to + c] = pixels.rgba[from + c];
            }
        }
    }
    EXPECT_TRUE(testing_support::writePng(std::string(ROOMS_SHEET_PATH), sheet));
}

}  // namespace
