// A contact sheet of the main rooms: every location's main room of every
// stage, drawn headless as the play scene places it and shrunk into one
// picture in the build tree (contact-sheet.png), for a person to look at.
// The test checks each room draws something other than one flat colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameFiles.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136, kShrink = 4, kColumns = 7;

TEST(ContactSheet, EveryMainRoomDrawsAndIsCollectedIntoOnePicture) {
    // Keeps the software rasteriser's own allocations out of the leak check.
    testing_support::GLCallLog::stop();
    auto* director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::createHeadless(kWidth, kHeight);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    director->setProjection(engine::Director::PROJECTION_2D);
    static_cast<engine::FileUtilsLinux*>(engine::FileUtils::getInstance())->setResourceRoot(std::string(GAME_RESOURCES) + "/");
    testing_support::FrameStepper stepper;
    auto* scene = engine::Scene::create();
    director->runWithScene(scene);
    stepper.step(2);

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
            EXPECT_TRUE(varied) << "the room draws one flat colour";
        }
    }
    // The play scene has a main room for every stage of the Barn at least.
    EXPECT_GE(drawn, 7);
    EXPECT_TRUE(testing_support::writePng(std::string(CONTACT_SHEET_PATH), sheet));

    director->end();
    stepper.tickWithoutTime();
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace
