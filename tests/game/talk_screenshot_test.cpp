// A talk of two characters drawn headless, for a person to look at
// (talk-screenshot.png in the build tree): the box, the text, both
// pictures and the speaker's name over a dimmed room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/Sprite/Character.h"
#include "TalkFixture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"
#include "support/game/GameDriver.h"

namespace {

using testing_support::GameDriver;

int distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 8; shift < 32; shift += 8) sum += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return sum;
}

using TalkScreenshot = testing_support::GameTest;

TEST_F(TalkScreenshot, TwoCharactersTheirSpeakersNameAndTheTextCanBeSeen) {
    auto* owner = talk_fixture::TalkOwner::create();
    auto* room = engine::LayerColor::create(engine::Color4B(120, 200, 120, 255));
    auto* scene = engine::Scene::create();
    scene->addChild(room);
    scene->addChild(owner);
    driver->runScene(scene);

    auto* box = Typewriter::TypewriterLayer::create(owner, "Games/Stage01Text.plist", "t001", true);
    ASSERT_NE(box, nullptr);
    owner->addChild(box, 260, 32);
    box->setCallBackTextLoadEnd(owner, &talk_fixture::TalkOwner::lineEnd);
    box->show();
    ASSERT_TRUE(driver->stepUntil([&] { return owner->count("line end") == 1; }, 120));
    driver->stepSeconds(0.5);  // the fade-in of the speaker is over

    const testing_support::Pixels frame = driver->readScreen();
    EXPECT_TRUE(testing_support::writePng(TALK_SCREENSHOT_PATH, frame));

    // The dimmed room, where nothing stands.
    const std::uint32_t room0 = frame.at(320, 150);
    EXPECT_LT(distance(room0, 0x78c878ff), 3 * 255) << std::hex << room0;
    EXPECT_GT(distance(room0, 0x78c878ff), 60) << "the room is not dimmed";
    // Both characters, left and right, stand out from the room.
    common::Character* anri = box->getCharacterPicture(2);
    common::Character* ziru = box->getCharacterPicture(0);
    ASSERT_NE(anri, nullptr);
    ASSERT_NE(ziru, nullptr);
    for (common::Character* picture : {anri, ziru}) {
        const engine::Vec2 at = driver->framePointOf(picture->getChildren().at(0)->getChildren().at(0));
        EXPECT_GT(distance(frame.at(int(at.x), int(at.y)), room0), 60) << at.x << ", " << at.y;
    }
    // The text box at the bottom differs from the room, and the text on it
    // (dark ink) is there.
    const std::uint32_t boxFill = frame.at(600, 1136 - 100);
    EXPECT_GT(distance(boxFill, room0), 60);
    int ink = 0;
    for (int y = 1136 - 270; y < 1136 - 200; ++y) {
        for (int x = 44; x < 600; ++x) ink += distance(frame.at(x, y), 0x000000ff) < 120 ? 1 : 0;
    }
    EXPECT_GT(ink, 50);
}

}  // namespace
