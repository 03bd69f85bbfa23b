// Sprite frames and the sprite-frame cache: each sheet format read from a
// property list on disk, load-once bookkeeping, aliases, content scale,
// textures by file name, and hostile sheets that must be refused with a log
// line rather than crash or leak.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A braced list has no type of its own, so this gives it one: the pairs can then be written in
// place and wrapped by Value(...) at any depth of a sheet.
ValueMap frameMap(std::initializer_list<std::pair<const std::string, Value>> entries) { return ValueMap(entries); }

// Builds the two levels a sheet has, the frames by name beside the metadata. With an empty
// textureFile the key is left out altogether rather than stored as an empty text. The default
// names the picture that SetUp writes.
ValueMap sheet(int format, const ValueMap& frames, const std::string& textureFile = "sheet.png") {
    ValueMap metadata{{"format", Value(format)}};
    if (!textureFile.empty()) metadata["textureFileName"] = Value(textureFile);
    return ValueMap{{"frames", Value(frames)}, {"metadata", Value(metadata)}};
}

// Each test runs in a temporary directory of its own that is also the resource root, so the short
// names the tests use resolve to files they wrote themselves. The headless view comes up before
// any texture is made, since an upload needs a GL context.
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/sprite_frames_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets the helpers append a file name directly.
        dir = std::string(pattern) + "/";
        director = Director::getInstance();
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        // The cast is unchecked and holds on this platform only; setResourceRoot is reached
        // through the Linux class. From here on "sheet.png" means the file in dir.
        static_cast<FileUtilsLinux*>(FileUtils::getInstance())->setResourceRoot(dir);
        cache = SpriteFrameCache::getInstance();
        // The 64 by 64 size matters: the frames reported as outside the texture are measured
        // against it.
        writePng("sheet.png", 64, 64);
    }
    // The order matters. The scale is put back because the director is shared between tests and
    // one of them doubles it. The pool is emptied before the director ends, so that autoreleased
    // frames and textures go while the GL context still stands. The files go last.
    void TearDown() override {
        director->setContentScaleFactor(1.0f);
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->end();
        stepper.tickWithoutTime();  // the purge also drops the frame cache
        // With an error code the removal reports failure instead of throwing, so a leftover
        // directory does not fail a test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void writePng(const std::string& name, int width, int height) {
        // Four bytes a pixel, all of them 200, so the picture is one flat colour: 64 by 64 takes
        // 16384 bytes. Tests that compare pixels need a picture of their own.
        const fixtures::Bytes rgba(static_cast<std::size_t>(width * height * 4), 200);
        const fixtures::Bytes png =
            fixtures::encodePng(fixtures::pngSpec(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        // A fatal assertion leaves just this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(f, nullptr);
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    void writePlist(const std::string& name, const ValueMap& map) {
        // Needed for names with a folder, such as "art/late.plist". For a plain name the parent is
        // dir itself, which already exists.
        fs::create_directories(fs::path(dir + name).parent_path());
        ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, dir + name));
    }
    // Goes through the texture cache, so repeated calls answer with one texture and tests can
    // compare it by pointer.
    Texture2D* sheetTexture() { return director->getTextureCache()->addImage("sheet.png"); }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    SpriteFrameCache* cache = nullptr;
    std::string dir;
};

// One frame as its sheet format spells it, and the values it must be read as. The expected numbers
// are pixels.
struct FormatCase {
    const char* what;
    int format;
    ValueMap frame;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size original;
};

TEST_F(SpriteFrameCacheTest, EachSheetFormatFromAFile) {
    // In the format 3 row the origin (10,20) comes from textureRect and the size 30 by 40 from
    // spriteSize, while the 99s are dropped. The x of 1.5 in the format 0 row shows that fractions
    // survive the reading.
    const std::vector<FormatCase> cases = {
        {"format 0 numbers, negative original width made positive", 0,
         frameMap({{"x", Value(1.5f)},
                   {"y", Value(2)},
                   {"width", Value(10)},
                   {"height", Value(20)},
                   {"offsetX", Value(-3)},
                   {"offsetY", Value(4)},
                   {"originalWidth", Value(-64)},
                   {"originalHeight", Value(30)}}),
         Rect(1.5f, 2, 10, 20), false, Vec2(-3, 4), Size(64, 30)},
        {"format 1 ignores rotated", 1,
         frameMap({{"frame", Value("{{4,5},{6,7}}")},
                   {"rotated", Value(true)},
                   {"offset", Value("{1,-1}")},
                   {"sourceSize", Value("{8,9}")}}),
         Rect(4, 5, 6, 7), false, Vec2(1, -1), Size(8, 9)},
        {"format 2 reads rotated", 2,
         frameMap({{"frame", Value("{{4,5},{6,7}}")},
                   {"rotated", Value(true)},
                   {"offset", Value("{0,0}")},
                   {"sourceSize", Value("{6,7}")}}),
         Rect(4, 5, 6, 7), true, Vec2(0, 0), Size(6, 7)},
        {"format 3 takes only the origin of textureRect", 3,
         frameMap({{"spriteSize", Value("{30,40}")},
                   {"spriteOffset", Value("{2,3}")},
                   {"spriteSourceSize", Value("{34,46}")},
                   {"textureRect", Value("{{10,20},{99,99}}")},
                   {"textureRotated", Value(false)}}),
         Rect(10, 20, 30, 40), false, Vec2(2, 3), Size(34, 46)},
    };
    // Loaded before the sheets, so that the pointer comparison at the end of the loop shows each
    // sheet's texture name leading to this same cached texture.
    Texture2D* texture = sheetTexture();
    ASSERT_NE(texture, nullptr);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each format gets a file and a frame name of its own, f0 to f3. A sheet already loaded is
        // not read again and the first frame under a name wins, so a shared name would test the
        // first row over and over.
        const std::string name = "format" + std::to_string(c.format) + ".plist";
        const std::string frameName = "f" + std::to_string(c.format);
        writePlist(name, sheet(c.format, ValueMap{{frameName, Value(c.frame)}}));
        cache->addSpriteFramesWithFile(name);
        EXPECT_TRUE(cache->isPlistLoaded(name));
        SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), c.rect);
        // The content scale is 1 here, so points and pixels are the same numbers.
        EXPECT_EQ(frame->getRect(), c.rect);
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offset);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.original);
        EXPECT_EQ(frame->getTexture(), texture);
    }
}

TEST_F(SpriteFrameCacheTest, LoadsOnceFirstSheetWinsAndAliases) {
    // No metadata: format 0, and the texture is the sheet's own name with
    // ".png".
    auto format0 = [](int x) {
        // A frame of 8 by 8 at (x,0), with the eight separate numbers that format 0 uses in place
        // of texts.
        return Value(frameMap({{"x", Value(x)},
                               {"y", Value(0)},
                               {"width", Value(8)},
                               {"height", Value(8)},
                               {"offsetX", Value(0)},
                               {"offsetY", Value(0)},
                               {"originalWidth", Value(8)},
                               {"originalHeight", Value(8)}}));
    };
    const ValueMap frames{{"a", format0(0)}, {"b", format0(8)}};
    writePlist("sheet.plist", ValueMap{{"frames", Value(frames)}});
    render_test::LogRecorder logs;
    cache->addSpriteFramesWithFile("sheet.plist");
    ASSERT_NE(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("a")->getRectInPixels(), Rect(0, 0, 8, 8));

    // A second sheet naming "a" again, with an alias: "a" keeps the first
    // sheet's frame, the alias resolves to the new frame "c".
    const ValueMap frames3{
        {"a", Value(frameMap({{"spriteSize", Value("{4,4}")}, {"textureRect", Value("{{40,40},{4,4}}")}}))},
        {"c", Value(frameMap({{"spriteSize", Value("{5,5}")},
                              {"textureRect", Value("{{20,20},{5,5}}")},
                              {"aliases", Value(ValueVector{Value("c-alias")})}}))}};
    writePlist("other.plist", sheet(3, frames3));
    // This sheet's "a" is at (40,40) and 4 by 4, so the rect checked next tells which of the two
    // was kept.
    cache->addSpriteFramesWithFile("other.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("a")->getRectInPixels(), Rect(0, 0, 8, 8));
    ASSERT_NE(cache->getSpriteFrameByName("c-alias"), nullptr);
    // The alias leads to the very same frame object, not to a copy of it.
    EXPECT_EQ(cache->getSpriteFrameByName("c-alias"), cache->getSpriteFrameByName("c"));
    EXPECT_EQ(cache->getSpriteFrameByName("nothing"), nullptr);

    // The same path again reads nothing: the rewritten file is not seen.
    writePlist("sheet.plist", ValueMap{{"frames", Value(ValueMap{{"d", Value(frames.at("a"))}})}});
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("d"), nullptr);

    // Unused frames go; the held one stays and the sheet may load again.
    SpriteFrame* held = cache->getSpriteFrameByName("b");
    // Stands for a user outside the cache; this reference is what separates "b" from "a" in the
    // sweep below.
    held->retain();
    // References still waiting in the pool count as uses, so without this the sweep would find "a"
    // in use and keep it.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();  // as at the end of a frame
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("b"), held);
    // Losing one of its frames is enough for a sheet to count as not loaded, although "b" is still
    // there. Otherwise "a" could not come back.
    EXPECT_FALSE(cache->isPlistLoaded("sheet.plist"));
    // The file on disk holds just "d" by now, so the first contents are written again for the
    // reload to find.
    writePlist("sheet.plist", ValueMap{{"frames", Value(frames)}});
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(cache->getSpriteFrameByName("a"), nullptr);
    // The reload meets "b" under its name and leaves it alone, so whoever holds the old frame and
    // the cache still agree on one object.
    EXPECT_EQ(cache->getSpriteFrameByName("b"), held);
    held->release();
}

// A sheet done with goes alone: its frames when nothing but they and the
// texture cache hold its texture, then its texture unless kept; a sheet
// still in use keeps every frame, other sheets' frames stay, and the sheet
// loads again on demand.
TEST_F(SpriteFrameCacheTest, OneSheetDoneWithGoesWithoutTheOthers) {
    auto frame = [](int x) {
        return Value(frameMap({{"x", Value(x)},
                               {"y", Value(0)},
                               {"width", Value(8)},
                               {"height", Value(8)},
                               {"offsetX", Value(0)},
                               {"offsetY", Value(0)},
                               {"originalWidth", Value(8)},
                               {"originalHeight", Value(8)}}));
    };
    // A picture of its own gives this sheet a texture that can be dropped without touching "s1",
    // which lies on sheet.png.
    writePng("done.png", 32, 32);
    writePlist("done.plist", sheet(0, ValueMap{{"d1", frame(0)}, {"d2", frame(8)}}, "done.png"));
    writePlist("sheet.plist", sheet(0, ValueMap{{"s1", frame(0)}}));
    cache->addSpriteFramesWithFile("done.plist");
    cache->addSpriteFramesWithFile("sheet.plist");
    TextureCache* textures = director->getTextureCache();
    // Textures are keyed by full path. The lookup does not load anything, so an answer here means
    // that adding the sheet brought the texture in.
    Texture2D* done = textures->getTextureForKey(FileUtils::getInstance()->fullPathForFilename("done.png"));
    ASSERT_NE(done, nullptr);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();  // as at the end of a frame

    // One frame held elsewhere, or the texture shown by a sprite: every
    // frame stays.
    SpriteFrame* held = cache->getSpriteFrameByName("d2");
    held->retain();
    // Holding one frame of the two blocks the whole sheet: the call returns false and, as checked
    // below, neither "d1" nor "d2" goes.
    EXPECT_FALSE(cache->removeUnusedSpriteFramesOf(done));
    held->release();
    Sprite* shown = Sprite::createWithSpriteFrame(cache->getSpriteFrameByName("d1"));
    // Keeps the sprite alive independently of the pool while the two refusals are checked.
    shown->retain();
    EXPECT_FALSE(cache->removeUnusedSpriteFramesOf(done));
    EXPECT_FALSE(textures->removeTextureIfUnused("done.png"));
    EXPECT_NE(cache->getSpriteFrameByName("d1"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("d2"), nullptr);
    // Gives up the test's reference; the pool clear that follows gives up the pool's. With both
    // gone the sprite goes, and its hold on the texture with it. The removal below succeeds only
    // after that.
    shown->release();
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    // Now the frames and the texture cache are the only holders left, so both frames go in one
    // call. The texture itself stays in its cache until it is removed separately.
    EXPECT_TRUE(cache->removeUnusedSpriteFramesOf(done));
    EXPECT_EQ(cache->getSpriteFrameByName("d1"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("d2"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("s1"), nullptr) << "another sheet's frame";
    // Kept, the texture stays until the keep is let go.
    TextureCache::Keep kept = textures->keep({"done.png"});
    // The frames are gone at this point, so the keep alone is what refuses the removal.
    EXPECT_FALSE(textures->removeTextureIfUnused("done.png"));
    kept.release();
    EXPECT_TRUE(textures->removeTextureIfUnused("done.png"));
    EXPECT_EQ(textures->getTextureForKey(FileUtils::getInstance()->fullPathForFilename("done.png")), nullptr);
    EXPECT_NE(textures->getTextureForKey(FileUtils::getInstance()->fullPathForFilename("sheet.png")), nullptr);
    // Asking again for a texture that is no longer cached is harmless and answers false, as
    // nothing was removed.
    EXPECT_FALSE(textures->removeTextureIfUnused("done.png")) << "already gone";

    // With its frames gone the sheet no longer counts as loaded, so the plist is read again, and
    // done.png too, since its texture was dropped.
    cache->addSpriteFramesWithFile("done.plist");
    EXPECT_NE(cache->getSpriteFrameByName("d1"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MissingTextureAddsNothingAndRetriesLater) {
    const ValueMap frames{{"x", Value(frameMap({{"frame", Value("{{0,0},{2,2}}")}}))}};
    // The sheet is written without its picture, which is what makes the first load fail.
    writePlist("art/late.plist", sheet(1, frames, "late.png"));
    render_test::LogRecorder logs;
    cache->addSpriteFramesWithFile("art/late.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("x"), nullptr);
    // A failed load must not mark the sheet as loaded, or the second call below would return
    // without reading it.
    EXPECT_FALSE(cache->isPlistLoaded("art/late.plist"));
    EXPECT_TRUE(logs.contains("late.png"));

    // The texture name is taken beside the sheet.
    writePng("art/late.png", 4, 4);
    cache->addSpriteFramesWithFile("art/late.plist");
    ASSERT_NE(cache->getSpriteFrameByName("x"), nullptr);
    // A width of 4 tells this picture from the 64 wide sheet.png.
    EXPECT_EQ(cache->getSpriteFrameByName("x")->getTexture()->getPixelsWide(), 4);
}

TEST_F(SpriteFrameCacheTest, PointsArePixelsOverContentScale) {
    director->setContentScaleFactor(2.0f);
    cache->addSpriteFramesWithDictionary(
        sheet(1, ValueMap{{"big", Value(frameMap({{"frame", Value("{{2,4},{50,25}}")},
                                                  {"offset", Value("{6,-8}")},
                                                  {"sourceSize", Value("{60,30}")}}))}}),
        sheetTexture());
    SpriteFrame* frame = cache->getSpriteFrameByName("big");
    ASSERT_NE(frame, nullptr);
    // Each number is halved at scale 2: (2,4) with 50 by 25 becomes (1,2) with 25 by 12.5. The
    // half is kept, not rounded.
    EXPECT_EQ(frame->getRect(), Rect(1, 2, 25, 12.5f));
    EXPECT_EQ(frame->getOffset(), Vec2(3, -4));
    EXPECT_EQ(frame->getOriginalSize(), Size(30, 15));

    // The other direction: this factory takes its rect in points, so (1,2,3,4) is doubled to
    // (2,4,6,8) in pixels. No original size is given, so it falls back to the size of the rect, 6
    // by 8.
    SpriteFrame* byPoints = SpriteFrame::createWithTexture(sheetTexture(), Rect(1, 2, 3, 4));
    EXPECT_EQ(byPoints->getRectInPixels(), Rect(2, 4, 6, 8));
    EXPECT_EQ(byPoints->getOriginalSizeInPixels(), Size(6, 8));
}

TEST_F(SpriteFrameCacheTest, CloneSharesTextureAndFileNameFramesLoadOnDemand) {
    Texture2D* texture = sheetTexture();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 2, 3, 4), true, Vec2(5, 6), Size(7, 8));
    // Counted after the first frame was made, so its reference is already included and the clone
    // must add exactly one. A count that stayed put would mean two frames sharing a single
    // reference.
    const std::uint32_t texRefs = texture->getReferenceCount();
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), texRefs + 1);
    EXPECT_EQ(copy->getRectInPixels(), frame->getRectInPixels());
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(5, 6));

    writePng("named.png", 2, 2);
    SpriteFrame* named =
        SpriteFrame::createWithTextureFilename("named.png", Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
    Texture2D* loaded = named->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(named->getTexture(), loaded) << "the texture cache answers with its cached texture";
    // The entry sits under the full path, although the frame was given the short name.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(dir + "named.png"), loaded);
    EXPECT_EQ(SpriteFrame::createWithTextureFilename("", Rect(), false, Vec2(), Size())->getTexture(), nullptr);
}

// One sheet with something wrong in it, the name to look up after adding it, and whether that name
// must find a frame. The name need not be the faulty frame's: one row looks up the neighbour of a
// bad entry.
struct HostileCase {
    const char* what;
    ValueMap dictionary;
    const char* frameName;  // looked up afterwards
    bool added;
    const char* logged;  // part of a log line, or null for none expected
};

// Sheets that cannot be read as sheets add nothing; frames with odd numbers
// are added as given, so that their names still find a frame. Each gets a
// log line.
TEST_F(SpriteFrameCacheTest, HostileSheetsAreLoggedAndOddFramesKept) {
    // A frame with nothing wrong. Rows built from it differ in a single value, so the expected log
    // line has one possible cause.
    const ValueMap good =
        frameMap({{"frame", Value("{{0,0},{4,4}}")}, {"offset", Value("{0,0}")}, {"sourceSize", Value("{4,4}")}});
    // Works on a copy, so the good frame stays as it is for the rows that follow.
    auto withFrame = [&](const char* text) {
        ValueMap frame = good;
        frame["frame"] = Value(text);
        return frame;
    };
    // The picture is 64 wide. The frame at x 60 with width 5 ends at 65, one pixel too far. The
    // rotated one is 10 by 30 at x 40: unrotated it would end at 50 and fit, but lying across it
    // takes 30 columns and ends at 70.
    const std::vector<HostileCase> cases = {
        {"unknown format", sheet(7, ValueMap{{"u7", Value(good)}}), "u7", false, "unknown sheet format 7"},
        {"negative format", sheet(-1, ValueMap{{"um", Value(good)}}), "um", false, "unknown sheet format -1"},
        {"frames is a text", ValueMap{{"frames", Value("nope")}}, "nope", false, "not a dictionary"},
        {"one frame is a number, the next still loads", sheet(1, ValueMap{{"num", Value(5)}, {"fine", Value(good)}}),
         "fine", true, "'num' is not a dictionary"},
        {"missing key reads as zero", sheet(1, ValueMap{{"nokey", Value(frameMap({{"offset", Value("{1,1}")}}))}}),
         "nokey", true, "\"frame\" is missing"},
        {"rect of the wrong type", sheet(1, ValueMap{{"wrongtype", Value(frameMap({{"frame", Value(12)}}))}}),
         "wrongtype", true, "\"frame\" is not a text"},
        {"negative width", sheet(1, ValueMap{{"neg", Value(withFrame("{{0,0},{-4,4}}"))}}), "neg", true, "negative"},
        {"negative origin", sheet(1, ValueMap{{"negx", Value(withFrame("{{-1,0},{4,4}}"))}}), "negx", true, "negative"},
        {"huge rect", sheet(1, ValueMap{{"huge", Value(withFrame("{{0,0},{1e30,4}}"))}}), "huge", true,
         "outside the texture"},
        {"past the texture edge", sheet(1, ValueMap{{"edge", Value(withFrame("{{60,0},{5,4}}"))}}), "edge", true,
         "outside the texture"},
        {"rotated frame occupies its height across",
         sheet(2, ValueMap{{"rot", Value(frameMap({{"frame", Value("{{40,0},{10,30}}")}, {"rotated", Value(true)}}))}}),
         "rot", true, "outside the texture"},
        {"not a number", sheet(1, ValueMap{{"nan", Value(withFrame("{{nan,0},{4,4}}"))}}), "nan", true,
         "not a finite number"},
        {"infinite offset", sheet(3, ValueMap{{"inf", Value(frameMap({{"spriteOffset", Value("{inf,0}")}}))}}), "inf",
         true, "not a finite number"},
        {"most negative original width",
         sheet(0, ValueMap{{"intmin", Value(frameMap({{"originalWidth", Value(INT_MIN)}}))}}), "intmin", true, nullptr},
    };
    Texture2D* texture = sheetTexture();
    ASSERT_NE(texture, nullptr);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each row, so that a line logged by an earlier sheet cannot satisfy a
        // later check.
        render_test::LogRecorder logs;
        // All rows go into the same cache and the first frame under a name wins, so every row
        // needs a frame name of its own.
        cache->addSpriteFramesWithDictionary(c.dictionary, texture);
        EXPECT_EQ(cache->getSpriteFrameByName(c.frameName) != nullptr, c.added);
        if (c.logged) {
            EXPECT_TRUE(logs.contains(c.logged)) << (logs.lines.empty() ? "" : logs.lines.front());
        }
    }
    EXPECT_EQ(cache->getSpriteFrameByName("nokey")->getRectInPixels(), Rect());
    SpriteFrame* edge = cache->getSpriteFrameByName("edge");
    ASSERT_NE(edge, nullptr);
    // The rect is stored as the sheet gave it, not clipped to the 4 columns that remain.
    EXPECT_EQ(edge->getRectInPixels(), Rect(60, 0, 5, 4));
    EXPECT_NE(Sprite::createWithSpriteFrameName("edge"), nullptr);
    // The negated value is 2 to the 31st, one more than an int can hold, so the sign must be
    // turned after the change to float. A float holds this number exactly.
    EXPECT_EQ(cache->getSpriteFrameByName("intmin")->getOriginalSizeInPixels().width, 2147483648.0f);

    // A sheet file that is not a property list: an empty dictionary, whose
    // texture is derived from the name; no frames, no crash.
    {
        FILE* f = std::fopen((dir + "sheet.plist").c_str(), "wb");
        // The text breaks off inside the closing tag of the key "a", so the parser meets the end
        // of input with several elements open.
        std::fputs("<?xml version=\"1.0\"?><plist><dict><key>frames</key><dict><key>a</k", f);
        std::fclose(f);
    }
    // No sheet file was loaded under this name in this test, so the file really is read. The
    // texture name derived from it is sheet.png, which exists, so the load is not cut short by a
    // missing picture.
    cache->addSpriteFramesWithFile("sheet.plist");
    // No row above uses the name "a", so a hit could come only from the broken file.
    EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr);
}

}  // namespace

namespace {

// A texture's pixels, rows in the order they were uploaded (the picture's
// top first), read through a framebuffer it is attached to.
std::vector<std::uint8_t> texturePixels(const Texture2D* texture) {
    return testing_support::readTextureRows(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
}

// Each pixel of the patterned sheet tells where it was: red its column,
// green its row.
std::uint32_t patternAt(int x, int y) {
    // Four steps of colour per pixel keep neighbours apart and still fit a byte: column 63 gives
    // 252. Coordinates must stay below 64. Blue is fixed at 0x55 and alpha at 0xff, so
    // premultiplying changes nothing. Pixel (8,4) gives 0x201055ff.
    return (static_cast<std::uint32_t>(x * 4) << 24) | (static_cast<std::uint32_t>(y * 4) << 16) | 0x55ffu;
}
// The width must be that of the texture that was read, not of the sheet, and x and y must lie
// inside it. In a texture 6 wide, pixel (5,2) starts at byte (2 * 6 + 5) * 4 = 68.
std::uint32_t pixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    // Puts red in the top byte, the layout patternAt uses, whatever the machine's byte order. Each
    // byte is widened first, since shifting a promoted int by 24 could run into its sign bit.
    return (std::uint32_t{pixels[at]} << 24) | (std::uint32_t{pixels[at + 1]} << 16) |
           (std::uint32_t{pixels[at + 2]} << 8) | pixels[at + 3];
}

}  // namespace

// Frames cut out of a large sheet on the loader: the sheet is decoded once
// for all of them and never on the main thread, each frame's texture holds
// exactly its pixels (a rotated frame's lying across), the frames answer for
// their names until a sheet defines them, stay through sweeps, and go when
// let go; a cut let go before it arrives is not held.
TEST_F(SpriteFrameCacheTest, FramesCutOutOfASheetOffTheMainThread) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    fixtures::Bytes rgba;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t pixel = patternAt(x, y);
            // Takes the bytes from the top down, which writes them in the order red, green, blue,
            // alpha that the encoder is given.
            for (int shift : {24, 16, 8, 0}) rgba.push_back(static_cast<std::uint8_t>(pixel >> shift));
        }
    }
    const fixtures::Bytes png =
        fixtures::encodePng(fixtures::pngSpec(kWidth, kHeight, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
    // Written by hand because writePng makes pictures of one flat colour, in which a cut from the
    // wrong place would look right.
    FILE* file = std::fopen((dir + "big.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(png.data(), 1, png.size(), file);
    std::fclose(file);
    // Offset and original size are the same for all frames and differ from every rect, so the
    // checks below can tell that they were carried over from the sheet.
    auto frame = [](const char* rect, bool rotated) {
        return Value(frameMap({{"frame", Value(rect)},
                               {"rotated", Value(rotated)},
                               {"offset", Value("{1,2}")},
                               {"sourceSize", Value("{9,9}")}}));
    };
    // "across" is rotated, so its 4 by 2 covers 2 columns and 4 rows of the sheet, x 20 to 21 and
    // y 10 to 13. "outside" starts inside the picture but runs past both its right and its lower
    // edge.
    writePlist("big.plist", sheet(2,
                                  ValueMap{{"flat", frame("{{8,4},{6,3}}", false)},
                                           {"across", frame("{{20,10},{4,2}}", true)},
                                           {"outside", frame("{{60,30},{10,10}}", false)}},
                                  "big.png"));
    TextureCache* textures = director->getTextureCache();
    // The loader's answers are taken up as frames are stepped, so a cut cannot be expected before
    // this has run.
    auto stepUntilIdle = [&] { ASSERT_TRUE(stepper.stepUntilTexturesAnswered()); };

    render_test::LogRecorder logs;
    // The sheet's dictionary is read during the call, so the missing name is logged at once.
    // Whether a rect fits shows only when the picture is there, so "outside" is reported after
    // stepping.
    cache->addSpriteFramesCutAsync("big.plist", {"flat", "across", "outside", "missing"});
    EXPECT_TRUE(logs.contains("has no frame 'missing'"));
    EXPECT_FALSE(cache->hasCutSpriteFrame("flat")) << "before the loader answered";
    stepUntilIdle();
    EXPECT_EQ(textures->getMainThreadDecodes(), 0);
    EXPECT_EQ(textures->getLoaderStats().imagesDecoded, 1) << "one decode for every cut of the sheet";
    EXPECT_TRUE(logs.contains("the frame 'outside' could not be cut"));
    EXPECT_FALSE(cache->hasCutSpriteFrame("outside"));
    // Cutting frames does not count as loading the sheet, so an ordinary load of big.plist would
    // still read it.
    EXPECT_FALSE(cache->isPlistLoaded("big.plist"));

    SpriteFrame* flat = cache->getSpriteFrameByName("flat");
    ASSERT_TRUE(cache->hasCutSpriteFrame("flat"));
    ASSERT_NE(flat, nullptr);
    // The rect starts at (0,0) because the frame now has a texture of its own; its place in the
    // sheet, (8,4), is gone.
    EXPECT_EQ(flat->getRectInPixels(), Rect(0, 0, 6, 3));
    EXPECT_FALSE(flat->isRotated());
    EXPECT_EQ(flat->getOffsetInPixels(), Vec2(1, 2));
    EXPECT_EQ(flat->getOriginalSizeInPixels(), Size(9, 9));
    ASSERT_EQ(flat->getTexture()->getPixelsWide(), 6);
    ASSERT_EQ(flat->getTexture()->getPixelsHigh(), 3);
    const std::vector<std::uint8_t> flatPixels = texturePixels(flat->getTexture());
    // The four corners and one pixel inside: a cut shifted by one or with its rows reversed fails
    // at a corner. Pixel (5,2) must be the sheet's (13,6).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 2}, std::pair{5, 2}, std::pair{3, 1}}) {
        EXPECT_EQ(pixelAt(flatPixels, 6, x, y), patternAt(8 + x, 4 + y)) << x << "," << y;
    }
    SpriteFrame* across = cache->getSpriteFrameByName("across");
    ASSERT_NE(across, nullptr);
    EXPECT_TRUE(across->isRotated());
    // The rect keeps the size of the upright frame, 4 by 2, while the texture is 2 wide and 4
    // high. The frame is not turned when cut; it stays marked as rotated.
    EXPECT_EQ(across->getRectInPixels(), Rect(0, 0, 4, 2));
    ASSERT_EQ(across->getTexture()->getPixelsWide(), 2);
    ASSERT_EQ(across->getTexture()->getPixelsHigh(), 4);
    const std::vector<std::uint8_t> acrossPixels = texturePixels(across->getTexture());
    EXPECT_EQ(pixelAt(acrossPixels, 2, 0, 0), patternAt(20, 10));
    // The last pixel of the cut is the sheet's (21,13), so the rows and columns run as they do in
    // the sheet.
    EXPECT_EQ(pixelAt(acrossPixels, 2, 1, 3), patternAt(21, 13));

    // Through the sweeps between scenes.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    // The pool is empty and nothing in the test retains "flat", so the hold taken by the cut
    // request is what must carry it through both sweeps.
    cache->removeUnusedSpriteFrames();
    textures->removeUnusedTextures();
    EXPECT_EQ(cache->getSpriteFrameByName("flat"), flat);
    // A cut's texture has a key made of the sheet's full path and the frame name, so several cuts
    // of one picture can be cached side by side.
    const std::string flatKey = TextureCache::cutKey(FileUtils::getInstance()->fullPathForFilename("big.png"), "flat");
    EXPECT_EQ(textures->getTextureForKey(flatKey), flat->getTexture());

    // A sheet defining the name answers for it; the cut is still held.
    writePlist("small.plist", sheet(2, ValueMap{{"flat", frame("{{0,0},{2,2}}", false)}}));
    // An ordinary load on the main thread: it decodes sheet.png, which the decode count further
    // down includes.
    cache->addSpriteFramesWithFile("small.plist");
    EXPECT_NE(cache->getSpriteFrameByName("flat"), flat);
    EXPECT_TRUE(cache->hasCutSpriteFrame("flat"));

    // Let go, the cuts go with the next sweep.
    cache->letCutSpriteFramesGo({"flat", "across"});
    // The frame is forgotten at once, but its texture waits in the texture cache for the next
    // sweep.
    EXPECT_FALSE(cache->hasCutSpriteFrame("across"));
    EXPECT_EQ(cache->getSpriteFrameByName("across"), nullptr);
    textures->removeUnusedTextures();
    EXPECT_EQ(textures->getTextureForKey(flatKey), nullptr);

    // Let go while on its way: not held when it comes.
    cache->addSpriteFramesCutAsync("big.plist", {"across"});
    cache->letCutSpriteFramesGo({"across"});
    // The loader's answer has to come in before the check; without waiting, the frame would be
    // absent simply because it had not arrived.
    stepUntilIdle();
    EXPECT_FALSE(cache->hasCutSpriteFrame("across"));
    // The count runs over the whole test. It was 0 after the first cuts, and sheet.png for
    // small.plist made it 1, so the later cuts added nothing.
    EXPECT_EQ(textures->getMainThreadDecodes(), 1) << "only the small sheet's picture";

    // Two keepers of one cut (two screens cutting the same frame): one
    // letting go leaves the other's.
    cache->addSpriteFramesCutAsync("big.plist", {"across"});
    // Requests for the same frame are counted, even while the first is still on its way, so two
    // requests need two releases.
    cache->addSpriteFramesCutAsync("big.plist", {"across"});
    stepUntilIdle();
    ASSERT_TRUE(cache->hasCutSpriteFrame("across"));
    cache->letCutSpriteFramesGo({"across"});
    EXPECT_TRUE(cache->hasCutSpriteFrame("across")) << "the other keeper still holds it";
    // The second release matches the second request, and with no keeper left the frame goes.
    cache->letCutSpriteFramesGo({"across"});
    EXPECT_FALSE(cache->hasCutSpriteFrame("across"));
}
