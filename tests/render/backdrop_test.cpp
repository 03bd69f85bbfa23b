// Draws at the bottom of a frame that stay the same while something above
// them changes (a room under a fading shade, a shaded room under a talk)
// are copied once and drawn back as one picture. The kept-frame check (on
// in every test program) draws each such frame with every draw as well and
// fails on any difference, so a stale or misplaced copy shows here as a
// fault.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

using namespace engine;

namespace {

constexpr int kRoomSide = 96;

std::vector<unsigned char> roomChecker(int side, unsigned char shade) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool dark = (x + y) % 2 == 0;
            rgba.insert(rgba.end(), {static_cast<unsigned char>(dark ? shade : 220), static_cast<unsigned char>(x * 30),
                                     static_cast<unsigned char>(y * 30), 255});
        }
    }
    return rgba;
}

// A room (an opaque picture over the window and a translucent one on it),
// a shade over the room, and a small figure that moves over the shade.
struct Room {
    Scene* scene = nullptr;
    Texture2D* wall = nullptr;
    Sprite* picture = nullptr;
    LayerColor* shade = nullptr;
    Sprite* figure = nullptr;
    Sprite* flash = nullptr;  // over everything, hidden until a flash
};

Room buildRoom() {
    Room r;
    r.scene = Scene::create();
    r.wall = render_test::makeTexture(8, 8, roomChecker(8, 40), false);
    auto* wall = Sprite::createWithTexture(r.wall);
    wall->setScale(kRoomSide / 8.0f);
    wall->setPosition(Vec2(kRoomSide / 2.0f, kRoomSide / 2.0f));
    r.scene->addChild(wall, 0);
    r.picture = Sprite::createWithTexture(render_test::makeTexture(8, 8, roomChecker(8, 120), false));
    r.picture->setScale(4.0f);
    r.picture->setOpacity(150);
    r.picture->setPosition(Vec2(40, 50));
    r.scene->addChild(r.picture, 1);
    r.shade = LayerColor::create(Color4B(30, 0, 60, 140), kRoomSide, kRoomSide);
    r.scene->addChild(r.shade, 2);
    r.figure = Sprite::createWithTexture(render_test::makeTexture(8, 8, roomChecker(8, 200), false));
    r.figure->setPosition(Vec2(20, 20));
    r.scene->addChild(r.figure, 3);
    // A picture, not a flat colour: two flat shades would be drawn as one.
    r.flash = Sprite::createWithTexture(render_test::makeTexture(1, 1, {255, 255, 255, 255}, false));
    r.flash->setScale(kRoomSide);
    r.flash->setPosition(Vec2(kRoomSide / 2.0f, kRoomSide / 2.0f));
    r.flash->setVisible(false);
    r.scene->addChild(r.flash, 4);
    return r;
}

class BackdropTest : public render_test::CheckedFramesTest {
protected:
    BackdropTest() : CheckedFramesTest(kRoomSide) {}
    void SetUp() override {
        CheckedFramesTest::SetUp();
        if (!HasFatalFailure()) director->getRenderer()->setKeepsBackdrop(true);
    }
    void TearDown() override {
        if (director != nullptr) director->getRenderer()->setKeepsBackdrop(false);
        CheckedFramesTest::TearDown();
    }
    // Moves the figure a pixel, a frame at a time.
    void walk(Room& room, int frames) {
        for (int i = 0; i < frames; ++i) {
            room.figure->setPosition(room.figure->getPosition() + Vec2(1, 1));
            stepper.step();
        }
    }
    // A flash over the whole window while the figure walks: frames drawn
    // whole, the only ones a picture of the room is copied in; then the
    // flash goes.
    void flashAndWalk(Room& room) {
        room.flash->setVisible(true);
        for (int i = 1; i <= 2; ++i) {
            room.flash->setOpacity(static_cast<std::uint8_t>(30 * i));
            room.figure->setPosition(room.figure->getPosition() + Vec2(1, 1));
            stepper.step();
        }
        room.flash->setVisible(false);
        stepper.step();
    }
    std::size_t keptDraws() const { return director->getRenderer()->getBackdropDrawsLastFrame(); }
};

}  // namespace

TEST_F(BackdropTest, TheRoomUnderAMovingFigureIsDrawnAsOnePictureWithTheSamePixels) {
    Room room = buildRoom();
    director->replaceScene(room.scene);
    stepper.step(3);
    flashAndWalk(room);  // frames drawn whole above the same room: copied
    walk(room, 4);
    EXPECT_EQ(keptDraws(), 3U);  // the wall, the picture and the shade
    EXPECT_TRUE(director->isFrameDrawnInPart());
    EXPECT_TRUE(faults().empty());
}

TEST_F(BackdropTest, APartDrawnOverTheSameRoomIsCopiedThereAndDrawnBackWithinIt) {
    // A figure bobbing between two places over the room: every frame is
    // drawn in part, and the room is copied in the first and drawn back
    // from the copy after, within the box the copy holds.
    Room room = buildRoom();
    director->replaceScene(room.scene);
    stepper.step(3);
    const Vec2 low = room.figure->getPosition();
    const Vec2 high = low + Vec2(0, 3);
    std::vector<std::size_t> kept;
    for (int i = 0; i < 6; ++i) {
        room.figure->setPosition(i % 2 == 0 ? high : low);
        stepper.step();
        EXPECT_TRUE(director->isFrameDrawnInPart());
        kept.push_back(keptDraws());
    }
    EXPECT_EQ(kept, (std::vector<std::size_t>{0, 3, 3, 3, 3, 3}));
    // Bobbing at a place beside it: drawn anew there and copied; the jump
    // back draws a box over both places, copied too, and the copy holds
    // both from then on.
    const Vec2 aside = low + Vec2(40, 0);
    for (int i = 0; i < 4; ++i) {
        room.figure->setPosition(i % 2 == 0 ? aside : aside + Vec2(0, 3));
        stepper.step();
    }
    room.figure->setPosition(high);
    stepper.step();
    room.figure->setPosition(low);
    stepper.step();
    EXPECT_EQ(keptDraws(), 3U);
    EXPECT_TRUE(faults().empty());
}

TEST_F(BackdropTest, AChangeUnderTheFigureIsDrawnAndCopiedAgain) {
    struct Case {
        const char* name;
        std::function<void(Room&)> change;
        bool copiedAgain;  // false: what is left is no longer worth a kept picture
    };
    const Case cases[] = {
        {"the shade fades", [](Room& r) { r.shade->setOpacity(90); }, true},
        {"the picture moves", [](Room& r) { r.picture->setPosition(Vec2(44, 52)); }, true},
        {"the wall's texels change (a texture updated in part is no longer opaque)",
         [](Room& r) {
             const std::vector<unsigned char> red(4 * 4 * 4, 200);
             r.wall->updateWithData(red.data(), 2, 2, 4, 4);
         },
         false},
        {"a draw comes in between",
         [](Room& r) {
             auto* more = Sprite::createWithTexture(r.wall);
             more->setPosition(Vec2(70, 30));
             r.scene->addChild(more, 1);
         },
         true},
        {"the shade goes (the wall and the picture fill too little to keep)",
         [](Room& r) { r.shade->setVisible(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room = buildRoom();
        director->replaceScene(room.scene);
        stepper.step(3);
        flashAndWalk(room);
        walk(room, 1);
        ASSERT_GT(keptDraws(), 0U);
        // Changed while the figure walks on: the frame draws the room anew.
        c.change(room);
        walk(room, 1);
        EXPECT_EQ(keptDraws(), 0U);
        flashAndWalk(room);
        walk(room, 2);
        EXPECT_EQ(keptDraws() > 0, c.copiedAgain);
        EXPECT_TRUE(faults().empty());
        faults().clear();
    }
}

TEST_F(BackdropTest, NothingIsKeptWhereItWouldNotPayOrShowTheSame) {
    struct Case {
        const char* name;
        std::function<void(Room&)> setUp;
    };
    const Case cases[] = {
        {"the switch is off", [this](Room&) { director->getRenderer()->setKeepsBackdrop(false); }},
        {"no opaque wall", [](Room& r) { r.scene->getChildren().front()->setVisible(false); }},
        {"the moving figure covers the whole room (a scene coming in)",
         [](Room& r) {
             r.figure->setScale(kRoomSide / 4.0f);
             r.figure->setPosition(Vec2(kRoomSide / 2.0f, kRoomSide / 2.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room = buildRoom();
        c.setUp(room);
        director->replaceScene(room.scene);
        stepper.step(3);
        flashAndWalk(room);
        walk(room, 2);
        EXPECT_EQ(keptDraws(), 0U);
        EXPECT_TRUE(faults().empty());
        faults().clear();
        director->getRenderer()->setKeepsBackdrop(true);
    }
}

TEST_F(BackdropTest, AKeptPictureOfTwoShadesDrawnAsOneIsComparedAsSuch) {
    // A talk's shade over a room's: the two are drawn as one, a level of
    // rounding from drawing both; the check draws every draw apart and
    // allows for it, in the frames the picture stands for them too.
    Room room = buildRoom();
    auto* talkShade = LayerColor::create(Color4B(0, 0, 0, 100), kRoomSide, kRoomSide / 2.0f);
    room.scene->addChild(talkShade, 2);
    director->replaceScene(room.scene);
    stepper.step(3);
    flashAndWalk(room);
    walk(room, 3);
    EXPECT_EQ(keptDraws(), 4U);
    EXPECT_TRUE(faults().empty());
}
