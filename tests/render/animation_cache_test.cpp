// Animations and the animation cache: both file formats with their
// defaults, missing sprite frames, sheets named relative to the animation
// file, replacement by name, cloning, and malformed files.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/ImageFixtures.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Turns plain names into the list of text values that format 1 uses for its frames and that both
// formats use for their sheets.
ValueVector names(std::initializer_list<const char*> list) {
    ValueVector result;
    for (const char* name : list) result.emplace_back(name);
    return result;
}

// Builds one format 2 frame entry. A null notification leaves the key out altogether, so the
// default argument tests a frame without the entry and not one whose entry is null.
ValueMap v2Frame(const char* spriteFrame, float delayUnits, Value notification = Value()) {
    ValueMap frame{{"spriteframe", Value(spriteFrame)}, {"delayUnits", Value(delayUnits)}};
    if (!notification.isNull()) frame["notification"] = notification;
    return frame;
}

// Gives each test its own temporary folder as the resource root, a headless view and one sheet on
// disk. The sheet is written but not loaded, so a test either loads it itself or lets an animation
// file name it. The sheet has no frame b, which the format 1 test counts on.
class AnimationCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/animations_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing slash matters: paths are made below by joining dir and a relative name as
        // they are.
        dir = std::string(pattern) + "/";
        director = Director::getInstance();
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        static_cast<FileUtilsLinux*>(FileUtils::getInstance())->setResourceRoot(dir);
        cache = AnimationCache::getInstance();

        // Sheet anims/sheets/a.plist with frames a, c and d.
        fs::create_directories(dir + "anims/sheets");
        // Parentheses, not braces: 1024 bytes of value 255, an opaque white 16 x 16 picture.
        // Braces would make a list of two bytes.
        const fixtures::Bytes rgba(16 * 16 * 4, 255);
        const fixtures::Bytes png = fixtures::encodePng(fixtures::pngSpec(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
        FILE* f = std::fopen((dir + "anims/sheets/a.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        ValueMap frames;
        // All three frames cut the same 4 x 4 corner, so only their names and objects tell them
        // apart. Tests therefore compare sprite frame pointers, not rectangles.
        for (const char* name : {"a", "c", "d"}) frames[name] = Value(ValueMap{{"frame", Value("{{0,0},{4,4}}")}});
        write("anims/sheets/a.plist",
              ValueMap{{"frames", Value(frames)}, {"metadata", Value(ValueMap{{"format", Value(1)}})}});
    }
    // Autoreleased objects go first, while the director is still running. end() only asks for the
    // purge, which the following tick carries out, and the folder is removed last. Skipping the
    // tick would carry cached sheets and animations into the next test.
    void TearDown() override {
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->end();
        stepper.tickWithoutTime();  // the purge drops both caches
        // With an error code given, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // runs on.
    void write(const std::string& name, const ValueMap& map) {
        ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, dir + name));
    }
    // An animation file in anims/ naming the sheet beside it.
    void writeAnimations(const std::string& name, int format, const ValueMap& animations) {
        // The sheet is named from the animation file's own folder: for "anims/v1.plist",
        // "sheets/a.plist" has to be found as "anims/sheets/a.plist".
        write(name, ValueMap{{"animations", Value(animations)},
                             {"properties", Value(ValueMap{{"format", Value(format)},
                                                           {"spritesheets", Value(names({"sheets/a.plist"}))}})}});
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    AnimationCache* cache = nullptr;
    std::string dir;
};

// Three animations cover the cases: "walk" lacks one of its frames, "ghost" lacks all of them, and
// "none" lists no frames to begin with.
TEST_F(AnimationCacheTest, Format1LeavesOutMissingFramesAndSkipsEmptyAnimations) {
    writeAnimations(
        "anims/v1.plist", 1,
        ValueMap{{"walk", Value(ValueMap{{"frames", Value(names({"a", "b", "c"}))}, {"delay", Value(0.25f)}})},
                 {"ghost", Value(ValueMap{{"frames", Value(names({"x", "y"}))}, {"delay", Value(0.1f)}})},
                 {"none", Value(ValueMap{{"frames", Value(ValueVector())}, {"delay", Value(0.1f)}})}});
    cache->addAnimationsWithFile("anims/v1.plist");

    // The sheet was found relative to the animation file.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isPlistLoaded("anims/sheets/a.plist"));
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    // Frame b is not in the sheet and drops out, leaving a and c in their order. Each format 1
    // frame lasts one unit, so the total is 2 units, and at 0.25 seconds a unit the animation
    // lasts 0.5 seconds.
    ASSERT_EQ(walk->getFrames().size(), 2u);
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("a"));
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("c"));
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.5f);
    // This file says nothing of loops or of restoring the original frame, so these are the
    // defaults: played once, not restored.
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);
    EXPECT_EQ(cache->getAnimation("none"), nullptr);
}

// Covers what format 2 does with entries that are left out or of the wrong type. Unlike format 1,
// it weighs each frame by its own delay units and keeps an animation even when no frame is left.
TEST_F(AnimationCacheTest, Format2DefaultsUserInfoAndEmptyAnimations) {
    const ValueMap notification{{"event", Value("step")}};
    writeAnimations(
        "anims/v2.plist", 2,
        ValueMap{{"run", Value(ValueMap{{"frames", Value(ValueVector{Value(v2Frame("a", 2, Value(notification))),
                                                                     Value(v2Frame("missing", 5)),
                                                                     Value(v2Frame("d", 3, Value("not a map")))})},
                                        {"delayPerUnit", Value(0.5f)},
                                        {"restoreOriginalFrame", Value(true)}})},
                 {"once", Value(ValueMap{{"frames", Value(ValueVector{Value(v2Frame("c", 1))})}, {"loops", Value(0)}})},
                 {"ghost", Value(ValueMap{{"frames", Value(ValueVector{Value(v2Frame("nope", 1))})}})}});
    cache->addAnimationsWithFile("anims/v2.plist");

    Animation* run = cache->getAnimation("run");
    ASSERT_NE(run, nullptr);
    // The missing frame takes its 5 units with it. Frames a and d remain with 2 + 3 = 5 units,
    // which at 0.5 seconds a unit make 2.5 seconds; had the lost units been counted, the total
    // would be 10.
    ASSERT_EQ(run->getFrames().size(), 2u);
    EXPECT_EQ(run->getLoops(), 1u) << "no loops entry means once";
    EXPECT_TRUE(run->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(run->getTotalDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(run->getDuration(), 2.5f);
    EXPECT_EQ(run->getFrames().at(0)->getUserInfo(), notification);
    EXPECT_TRUE(run->getFrames().at(1)->getUserInfo().empty()) << "a notification that is not a dictionary";

    // A loops entry of 0 is kept as 0 and not mistaken for an absent one, which would give 1. The
    // delay per unit is absent here and reads as 0.
    ASSERT_NE(cache->getAnimation("once"), nullptr);
    EXPECT_EQ(cache->getAnimation("once")->getLoops(), 0u);
    EXPECT_FLOAT_EQ(cache->getAnimation("once")->getDelayPerUnit(), 0.0f);
    ASSERT_NE(cache->getAnimation("ghost"), nullptr) << "format 2 keeps an animation without frames";
    EXPECT_TRUE(cache->getAnimation("ghost")->getFrames().empty());

    // A later file replaces an animation of the same name.
    writeAnimations("anims/again.plist", 2,
                    ValueMap{{"run", Value(ValueMap{{"frames", Value(ValueVector{Value(v2Frame("c", 1))})}})}});
    cache->addAnimationsWithFile("anims/again.plist");
    // Looked up again because run still points to the replaced animation, which the cache need no
    // longer keep alive. One frame instead of two shows that the new file replaced the old frames
    // and did not add to them.
    ASSERT_NE(cache->getAnimation("run"), nullptr);
    EXPECT_EQ(cache->getAnimation("run")->getFrames().size(), 1u);
}

// The two clones differ in depth: an animation's clone holds the very same animation frames, while
// an animation frame's clone gets a sprite frame of its own.
TEST_F(AnimationCacheTest, CloningSharesAnimationFramesAndCopiesSpriteFrames) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("anims/sheets/a.plist");
    SpriteFrame* sprite = SpriteFrameCache::getInstance()->getSpriteFrameByName("a");
    ASSERT_NE(sprite, nullptr);
    AnimationFrame* frame = AnimationFrame::create(sprite, 2.0f, ValueMap{{"k", Value(1)}});
    // The same frame is listed twice, and each listing counts: 2 × 2.0 gives the 4 delay units
    // checked on the copy.
    Animation* animation = Animation::create(Vector<AnimationFrame*>{frame, frame}, 0.1f, 3);
    animation->setRestoreOriginalFrame(true);

    Animation* copy = animation->clone();
    ASSERT_NE(copy, animation);
    EXPECT_EQ(copy->getFrames().at(0), frame);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 4.0f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());

    AnimationFrame* frameCopy = frame->clone();
    // A new sprite frame object, but on the same texture and rectangle, so the picture itself is
    // not duplicated.
    EXPECT_NE(frameCopy->getSpriteFrame(), sprite);
    EXPECT_EQ(frameCopy->getSpriteFrame()->getTexture(), sprite->getTexture());
    EXPECT_EQ(frameCopy->getSpriteFrame()->getRectInPixels(), sprite->getRectInPixels());
    EXPECT_EQ(frameCopy->getUserInfo(), frame->getUserInfo());
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 2.0f);
}

TEST_F(AnimationCacheTest, MalformedFilesAddNothingAndSayWhy) {
    // The dictionaries below name no sheet to load, so frame a has to be in the sprite frame cache
    // already for the accepted cases to find it.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("anims/sheets/a.plist");
    const ValueMap walk{{"frames", Value(names({"a"}))}, {"delay", Value(0.1f)}};
    // Each case gives a dictionary, the name to look up afterwards and whether it should be
    // cached. A null logged means the log is not checked, not that it must be empty.
    struct Case {
        const char* what;
        ValueMap dictionary;
        const char* name;
        bool cached;
        const char* logged;
    } cases[] = {
        {"no animations key", ValueMap{{"walk", Value(walk)}}, "walk", false, nullptr},
        {"animations is a list", ValueMap{{"animations", Value(ValueVector{Value(walk)})}}, "walk", false,
         "not a dictionary"},
        {"unknown format",
         ValueMap{{"animations", Value(ValueMap{{"f9", Value(walk)}})},
                  {"properties", Value(ValueMap{{"format", Value(9)}, {"spritesheets", Value(ValueVector())}})}},
         "f9", false, "unknown animation format 9"},
        {"properties without format read as the first format",
         ValueMap{{"animations", Value(ValueMap{{"p1", Value(walk)}})},
                  {"properties", Value(ValueMap{{"spritesheets", Value(ValueVector())}})}},
         "p1", true, "lacks \"format\""},
        {"format 1 without delay",
         ValueMap{{"animations", Value(ValueMap{{"nodelay", Value(ValueMap{{"frames", Value(names({"a"}))}})}})}},
         "nodelay", false, "lacks \"frames\" or \"delay\""},
        {"format 1 animation that is a number", ValueMap{{"animations", Value(ValueMap{{"num", Value(3)}})}}, "num",
         false, "lacks"},
        {"format 2 frames that are texts",
         ValueMap{{"animations", Value(ValueMap{{"texts", Value(ValueMap{{"frames", Value(names({"a", "c"}))}})}})},
                  {"properties", Value(ValueMap{{"format", Value(2)}, {"spritesheets", Value(ValueVector())}})}},
         "texts", true, nullptr},
    };
    // The cases share one cache, so a name must not have been added by an earlier case. "walk" can
    // serve twice because neither of its cases caches it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recorder for each case, so that a message logged by an earlier one cannot satisfy this
        // check.
        render_test::LogRecorder logs;
        cache->addAnimationsWithDictionary(c.dictionary, "anims/x.plist");
        EXPECT_EQ(cache->getAnimation(c.name) != nullptr, c.cached);
        if (c.logged) {
            EXPECT_TRUE(logs.contains(c.logged));
        }
    }
    // Texts are not frame dictionaries, so both are left out, though the sheet does have frames a
    // and c. The animation itself stays, empty, as format 2 allows.
    EXPECT_TRUE(cache->getAnimation("texts")->getFrames().empty());

    // A file that is not a property list adds nothing.
    FILE* f = std::fopen((dir + "anims/cut.plist").c_str(), "wb");
    // The text breaks off after the key x, before its value and the closing tags.
    std::fputs("<plist><dict><key>animations</key><dict><key>x</key>", f);
    std::fclose(f);
    cache->addAnimationsWithFile("anims/cut.plist");
    EXPECT_EQ(cache->getAnimation("x"), nullptr);
}

}  // namespace
