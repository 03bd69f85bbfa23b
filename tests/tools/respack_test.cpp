// The resource-pack generator: descriptions written into a temporary folder,
// packed, and the results read back through the engine the way the game
// reads them: positions from the top-left corner, timelines that state the
// whole look they leave, sheets, sounds, answers, and the faults it refuses.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/SoundDecoder.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureStore.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/LayerLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "tools/respack/Pack.h"
#include "tools/respack/Picture.h"
#include "tools/respack/Sheet.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, with descriptions under in, the pack under out
// and the answers header under gen. Tests call write() and then pack(), and may do so repeatedly
// in the same folder to see what a second run changes.
class Respack : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal. Afterwards it holds the path of the new folder.
        char pattern[] = "/tmp/respack_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        write("palettes.d/p.json",
              R"({"palettes": {"common": {"bg": "#102030", "fill": "#ffcc00", "ink": "#000000"}}})");
    }
    void TearDown() override {
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void write(const std::string& name, const std::string& text) {
        // Names may carry folders, as "answers.d/a.json" does, so these are made first.
        fs::create_directories((dir / "in" / name).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before pack() reads it. Writing a name again replaces the old description, which the
        // tests of repeated packing rely on.
        std::ofstream(dir / "in" / name) << text;
    }
    // A fault in the descriptions comes out as an exception; tests expecting success wrap the
    // call, and packFault() turns the exception into text.
    respack::PackResult pack() { return respack::makePack(dir / "in", dir / "out", dir / "gen/GameAnswers.h"); }
    // Returns the message of the fault, or an empty string when the pack was made. A description
    // wrongly accepted therefore fails the caller's search for the expected words.
    std::string packFault() {
        try {
            pack();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir;
};

// Reading needs a director with a GL view for the textures.
class RespackRead : public Respack {
protected:
    void SetUp() override {
        // Comes first because it makes the folder that the resource root below points into.
        Respack::SetUp();
        // Keeps the software rasteriser's own allocations out of the leak check.
        testing_support::GLCallLog::stop();
        director = engine::Director::getInstance();
        // The height of 1136 is the one the position checks subtract from when they turn distances
        // from the top into world coordinates.
        engine::GLView* view = engine::GLView::createHeadless(640, 1136);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(engine::Director::PROJECTION_2D);
        // From here on, files are named relative to the pack, as in "CCB/room.ccbi". The out
        // folder is not there yet, since only in has been written; each test has to pack before it
        // reads.
        static_cast<engine::FileUtilsLinux*>(engine::FileUtils::getInstance())
            ->setResourceRoot((dir / "out").string() + "/");
        scene = engine::Scene::create();
        director->runWithScene(scene);
        stepper.step(2);
    }
    void TearDown() override {
        // The engine is shut down while the pack is still on disk. The director ends, one more
        // tick runs, the pool lets go of what was autoreleased, such as the readers made in
        // read(), and only then does the base class remove the folder.
        director->end();
        stepper.tickWithoutTime();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        Respack::TearDown();
    }
    // Reads a packed scene file and also hands back the manager that plays its timelines. The root
    // may be null when the file cannot be read, so callers check it before use.
    engine::Node* read(const std::string& file, engine::scenefile::CCBAnimationManager** player) {
        auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        // "stageLayer" is the root class that the scene descriptions name. It is not part of the
        // default library as used here, so it is given a plain layer's loader.
        library->registerNodeLoader("stageLayer", engine::scenefile::LayerLoader::create());
        auto* reader = new engine::scenefile::CCBReader(library);
        // The pool owns the reader from here on, so nobody deletes it, even when the caller gives
        // up early.
        reader->autorelease();
        engine::Node* root = reader->readNodeGraphFromFile(file, nullptr, director->getWinSize());
        *player = reader->getAnimationManager();
        return root;
    }
    // Searches by tag, depth first, and returns the first match or null. The root's own tag is not
    // looked at. Going down into children matters: the lid sits inside a menu and the dot inside
    // the key.
    engine::Node* named(engine::Node* root, int tag) {
        for (engine::Node* child : root->getChildren()) {
            if (child->getTag() == tag) return child;
            if (engine::Node* found = named(child, tag)) return found;
        }
        return nullptr;
    }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
    testing_support::FrameStepper stepper;
};

TEST_F(RespackRead, PositionsFromTheTopLeftAndTimelinesThatStateTheLookTheyLeave) {
    // Tags are given to the nodes the test looks up later. The timelines name nodes by their
    // description names instead: "box", "key" and "lid".
    write("room.json", R"({"scenes": [{
        "file": "CCB/room.ccbi", "root": "stageLayer", "callback": "callBackAnime",
        "backdrop": {"title": "Room"},
        "nodes": [
          {"sprite": "box", "x": 100, "y": 200, "w": 120, "h": 90, "tag": 20},
          {"sprite": "key", "x": 300, "y": 200, "w": 88, "h": 88, "tag": 21, "visible": false,
           "children": [{"sprite": "dot", "x": 310, "y": 210, "w": 10, "h": 10, "tag": 22}]},
          {"menu": "menu", "items": [{"item": "lid", "tag": 31, "x": 320, "y": 600, "w": 200, "h": 100}]}
        ],
        "timelines": [
          {"name": "TapFuta", "hide": ["box"], "show": ["key"]},
          {"name": "GetKey", "from": "TapFuta", "hide": ["key"], "move": {"lid": [320, 700]}, "duration": 1},
          {"name": "Quiet", "callback": null}
        ]}]})");
    ASSERT_NO_THROW(pack());

    engine::scenefile::CCBAnimationManager* player = nullptr;
    engine::Node* root = read("CCB/room.ccbi", &player);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(player, nullptr);
    // Puts the root's origin in the top-left corner of the 1136 high view. A description's y of
    // 200 then has to come out at a world y of 936.
    root->setPosition(0, 1136);
    scene->addChild(root);
    // A node's position is in its parent's space, so the parent does the conversion. The node must
    // therefore have a parent.
    auto world = [](engine::Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); };
    engine::Node* box = named(root, 20);
    engine::Node* key = named(root, 21);
    engine::Node* lid = named(root, 31);
    // All four must be there before any is used, as the lines below dereference them.
    ASSERT_TRUE(box && key && lid && named(root, 22));
    EXPECT_EQ(world(box), engine::Vec2(100, 1136 - 200));
    EXPECT_EQ(world(lid), engine::Vec2(320, 1136 - 600));
    // The dot is a child of the key, yet its description gives 310, 210 from the corner of the
    // stage and not from the key. The packer has to take the parent's place off again for it to
    // land here.
    EXPECT_EQ(world(named(root, 22)), engine::Vec2(310, 1136 - 210));
    EXPECT_FALSE(key->isVisible());

    player->runAnimationsForSequenceNamed("TapFuta");
    // TapFuta gives no duration of its own, so the test runs well past its start before it looks
    // at the outcome.
    stepper.step(40);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(key->isVisible());
    // GetKey starts where TapFuta left off: the box stays hidden.
    player->runAnimationsForSequenceNamed("GetKey");
    // GetKey lasts 1, and the steps have to carry it past its end, because the lid's place is
    // compared only once its move is over.
    stepper.step(70);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(key->isVisible());
    // The move's target is also measured from the top: 700 becomes 436. The half-pixel tolerance
    // allows for rounding in the animated position.
    EXPECT_NEAR(world(lid).y, 1136 - 700, 0.5);
    // A timeline that animates nothing puts everything back as loaded.
    player->runAnimationsForSequenceNamed("Quiet");
    // Quiet has no "from", so it starts from the scene as loaded and not from where GetKey ended:
    // the box is back, the key hidden and the lid at 1136 - 600 = 536. Two steps do, as there is
    // nothing to wait for.
    stepper.step(2);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(key->isVisible());
    EXPECT_NEAR(world(lid).y, 1136 - 600, 0.5);
    scene->removeChild(root, true);
}

// A backdrop's title is a plate drawn with its words on it, as long as the
// words need and never wider than the backdrop; no text is left to print.
TEST_F(RespackRead, BackdropTitlesArePlatesAsLongAsTheirWords) {
    // The three titles share one size, so differences in the plates' widths come from the words
    // and the backdrop. The last two even share their words and differ only in the backdrop's
    // width.
    write("plates.json", R"({"scenes": [
        {"file": "CCB/short.ccbi", "root": "stageLayer", "backdrop": {"title": "Box", "titleSize": 34}},
        {"file": "CCB/long.ccbi", "root": "stageLayer", "backdrop": {"title": "Mushroom stump", "titleSize": 34}},
        {"file": "CCB/narrow.ccbi", "root": "stageLayer",
         "backdrop": {"x": 20, "w": 200, "title": "Mushroom stump", "titleSize": 34}}]})");
    ASSERT_NO_THROW(pack());
    // Looks through the root's direct children, fails on any Label and returns the last Sprite it
    // meets. It uses EXPECT because ASSERT returns without a value and cannot stand in a lambda
    // that returns one; the null is caught by the assertion after the three calls.
    auto plate = [this](const std::string& file) {
        engine::scenefile::CCBAnimationManager* player = nullptr;
        engine::Node* root = read(file, &player);
        // Declared ahead of the null check so that both returns have the same type, which the
        // lambda's deduced return type requires.
        engine::Sprite* found = nullptr;
        if (root == nullptr) return found;
        for (engine::Node* child : root->getChildren()) {
            EXPECT_EQ(dynamic_cast<engine::Label*>(child), nullptr) << file << ": the title is printed text";
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) found = sprite;
        }
        EXPECT_NE(found, nullptr) << file;
        return found;
    };
    engine::Sprite* shortPlate = plate("CCB/short.ccbi");
    engine::Sprite* longPlate = plate("CCB/long.ccbi");
    engine::Sprite* narrowPlate = plate("CCB/narrow.ccbi");
    ASSERT_TRUE(shortPlate && longPlate && narrowPlate);
    EXPECT_NE(shortPlate->getTexture(), nullptr);
    // Fourteen characters against three must make a clear difference, not a pixel or two, which
    // shows that the plate follows its words.
    EXPECT_GT(longPlate->getContentSize().width, shortPlate->getContentSize().width + 100);
    EXPECT_LT(longPlate->getContentSize().width, 600);
    // The backdrop begins at x 20 and is 200 wide, so its middle, where the plate has to stand, is
    // 20 + 100 = 120.
    EXPECT_LE(narrowPlate->getContentSize().width, 200);
    // Centred over its backdrop.
    EXPECT_EQ(narrowPlate->getPosition().x, 120);
}

TEST_F(RespackRead, SheetsHoldTheirFramesAndSoundsDecode) {
    // The name "thumb{01..03}_off.png" stands for three frames, and the leading zeros of the range
    // are kept in their names.
    write("sheet.json", R"({
        "sheets": [{"file": "Plists/s.plist", "frames": [
            {"name": "thumb{01..03}_off.png", "w": 90, "h": 90, "label": "T{}"},
            {"name": "wide.png", "w": 300, "h": 40, "shape": "rect"}]}],
        "images": [{"file": "icons/share.jpg", "w": 50, "h": 100}],
        "sounds": [{"file": "Sounds/SE/a.mp3", "notes": [0, 4, 7], "seconds": 0.4},
                   {"file": "Sounds/BGM/b.mp3", "notes": [0, 3, 7, 12], "seconds": 2, "style": "arpeggio", "wave": "triangle"}]})");
    ASSERT_NO_THROW(pack());
    auto* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("Plists/s.plist");
    for (const char* name : {"thumb01_off.png", "thumb02_off.png", "thumb03_off.png"}) {
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr) << name;
        // The frame is exactly as large as described; the gap the sheet keeps around it is not
        // part of its rectangle.
        EXPECT_EQ(frame->getRect().size, engine::Size(90, 90));
    }
    ASSERT_NE(cache->getSpriteFrameByName("wide.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("wide.png")->getRect().size, engine::Size(300, 40));

    // Made with new and not autoreleased, so the release below is what frees it.
    auto* image = new engine::Image();
    EXPECT_TRUE(image->initWithImageFile((dir / "out/icons/share.jpg").string()));
    // The description says nothing of a format but the file's name, which ends in .jpg, and the
    // file has to read back as JPG.
    EXPECT_EQ(image->getFileType(), engine::Image::Format::JPG);
    EXPECT_EQ(image->getWidth(), 50);
    image->release();

    // "seconds" is the length of the whole sound and not of each note: the three notes of a.mp3
    // share 0.4 and the four of b.mp3 share 2.
    struct Case {
        const char* file;
        double seconds;
    } cases[] = {{"Sounds/SE/a.mp3", 0.4}, {"Sounds/BGM/b.mp3", 2.0}};
    for (const Case& c : cases) {
        // Decoded from its full path, not through the resource root. Dividing the decoded frames
        // by the sample rate gives the length in seconds.
        engine::DecodedSound sound;
        std::string error;
        ASSERT_TRUE(engine::SoundDecoder::decode((dir / "out" / c.file).string(), &sound, &error))
            << c.file << ": " << error;
        // The encoder pads to whole frames at both ends.
        EXPECT_NEAR(static_cast<double>(sound.frames()) / sound.sampleRate, c.seconds, 0.15) << c.file;
    }
}

// A sheet whose sides are no power of two (three frames of odd sizes in a
// row of 101 x 25 with the gaps), its texture made now or loaded ahead and put up in bands
// of two rows: each frame draws, scaled up with linear filtering, in its own
// colour whole, and nothing of its neighbours two texels away reaches it.
TEST_F(RespackRead, AnOddSizedSheetDrawsEachFrameAlone) {
    // Fill and ink are the same and the label is empty, so each frame is one flat colour and any
    // other colour in it came from outside. With a gap of two after each frame, the row is 37 + 2
    // + 37 + 2 + 21 + 2 = 101 wide and 23 + 2 = 25 high.
    write("odd.json", R"({"sheets": [{"file": "Plists/odd.plist", "frames": [
        {"name": "red.png", "w": 37, "h": 23, "shape": "rect", "fill": "#ff0000", "ink": "#ff0000", "label": ""},
        {"name": "green.png", "w": 37, "h": 23, "shape": "rect", "fill": "#00ff00", "ink": "#00ff00", "label": ""},
        {"name": "blue.png", "w": 21, "h": 23, "shape": "rect", "fill": "#0000ff", "ink": "#0000ff", "label": ""}]}]})");
    ASSERT_NO_THROW(pack());
    struct Frame {
        const char* name;
        std::uint32_t colour;  // 0xRRGGBBAA
    };
    const Frame frames[] = {{"red.png", 0xFF0000FF}, {"green.png", 0x00FF00FF}, {"blue.png", 0x0000FFFF}};
    // Each texel covers 4 x 4 pixels, which spreads the blending at its edges over enough pixels
    // to be seen.
    constexpr int kScale = 4;
    engine::TextureCache* textures = director->getTextureCache();
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "loaded ahead in bands" : "loaded now");
        auto* sheets = engine::SpriteFrameCache::getInstance();
        if (ahead) {
            // One row of the texture is 101 texels of four bytes, so this is two rows or 808
            // bytes. The 25 rows then take thirteen bands, the last with a single row.
            ASSERT_TRUE(textures->setStoreBandBytes(101 * 4 * 2));
            // Loaded before the plist is added, so that the frames find their texture already in
            // the cache. In the other pass nothing is loaded beforehand and adding the plist has
            // to make it.
            textures->addImageAsync("Plists/odd.png", nullptr);
            ASSERT_TRUE(stepper.stepUntilTexturesAnswered());
        }
        sheets->addSpriteFramesWithFile("Plists/odd.plist");
        engine::Texture2D* texture = textures->getTextureForKey("Plists/odd.png");
        ASSERT_NE(texture, nullptr);
        // The texture keeps the sheet's own size; it is not rounded up to 128 x 32.
        EXPECT_EQ(texture->getPixelsWide(), 101);
        EXPECT_EQ(texture->getPixelsHigh(), 25);

        engine::Node* layer = engine::Node::create();
        int left = 10;
        for (const Frame& f : frames) {
            engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(f.name);
            ASSERT_NE(sprite, nullptr) << f.name;
            // With the anchor in the lower left corner, a sprite's position is also the corner of
            // the area read back for it.
            sprite->setAnchorPoint(engine::Vec2(0, 0));
            sprite->setScale(kScale);
            sprite->setPosition(static_cast<float>(left), 10);
            layer->addChild(sprite);
            // The frames stand 20 pixels apart, at x 10, 178 and 346, since 37 x 4 + 20 = 168. The
            // checking loop below walks through the same places and must advance by the same
            // amounts.
            left += static_cast<int>(sprite->getContentSize().width) * kScale + 20;
        }
        scene->addChild(layer);
        // The sprites have to be drawn before their pixels can be read.
        stepper.step(2);
        left = 10;
        for (const Frame& f : frames) {
            SCOPED_TRACE(f.name);
            const engine::Size size = sheets->getSpriteFrameByName(f.name)->getRect().size;
            const int w = static_cast<int>(size.width) * kScale, h = static_cast<int>(size.height) * kScale;
            const testing_support::Pixels drawn = testing_support::readPixels(left, 10, w, h);
            int whole = 0, foreign = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t pixel = drawn.at(x, y);
                    // The outer texel blends with the clear gap, never with
                    // another frame's colour.
                    for (int shift = 8; shift < 32; shift += 8) {
                        // Only the channels that are zero in the frame's own colour are looked at:
                        // green and blue for the red frame, for example. Shifts 8, 16 and 24 are
                        // blue, green and red; alpha, at shift 0, is left out. A value up to 2
                        // passes as rounding.
                        if ((f.colour >> shift & 0xFF) == 0 && (pixel >> shift & 0xFF) > 2) ++foreign;
                    }
                    // Leaves out a border of one scaled texel, four pixels, where filtering may
                    // mix in the clear gap.
                    const bool inner = x >= kScale && y >= kScale && x < w - kScale && y < h - kScale;
                    if (inner && pixel == f.colour) ++whole;
                }
            }
            EXPECT_EQ(foreign, 0);
            // For the red frame, 148 x 92 pixels, this is 140 x 84 = 11760 pixels that must match
            // exactly. The count also catches a frame that was not drawn at all, which the check
            // for foreign colours would let through.
            EXPECT_EQ(whole, (w - 2 * kScale) * (h - 2 * kScale));
            left += w + 20;
        }
        // The sprites go first so that their frames count as unused, then the frames and then the
        // texture. If the texture stayed cached, the second pass would find the one loaded ahead
        // and test nothing new.
        scene->removeChild(layer, true);
        stepper.step(1);
        sheets->removeUnusedSpriteFrames();
        textures->removeTextureForKey("Plists/odd.png");
    }
    // The cache's band size is shared, so the usual value is put back for whoever loads textures
    // next.
    textures->setStoreBandBytes(engine::TextureUpload::kBandBytes);
}

TEST_F(Respack, AnswersReachTheDescriptionsAndTheHeader) {
    // One answer is a list and one a single number, as the two are written out differently below.
    write("answers.d/a.json", R"({"answers": {"padlock": [3, 0, 7, 1], "forest": 5}})");
    write(
        "clue.json",
        R"({"plists": [{"file": "clue.plist", "value": {"code": "{{padlock}}", "second": "{{padlock[1]}}/{{forest}}"}}]})");
    ASSERT_NO_THROW(pack());
    std::ifstream plist(dir / "out/clue.plist");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(plist)), std::istreambuf_iterator<char>());
    // A whole list in a text becomes its digits in a row, and an index counts from 0: padlock[1]
    // is the 0 of 3, 0, 7, 1, so "{{padlock[1]}}/{{forest}}" gives "0/5".
    EXPECT_NE(text.find("<string>3071</string>"), std::string::npos) << text;
    EXPECT_NE(text.find("<string>0/5</string>"), std::string::npos) << text;
    std::ifstream header(dir / "gen/GameAnswers.h");
    const std::string code((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    // In the header even a single number becomes an array, of length 1, so code can treat every
    // answer alike.
    EXPECT_NE(code.find("std::array<int, 4> padlock{3, 0, 7, 1};"), std::string::npos) << code;
    EXPECT_NE(code.find("std::array<int, 1> forest{5};"), std::string::npos) << code;
}

TEST_F(Respack, UnchangedFilesAreLeftAloneAndUndescribedOnesRemoved) {
    write(
        "a.json",
        R"({"images": [{"file": "Image/a.png", "w": 8, "h": 8}], "plists": [{"file": "b.plist", "value": {"k": 1}}]})");
    // The two changes are the picture and the plist, both new. The second run finds both as they
    // should be and reports none.
    EXPECT_EQ(pack().changed, 2);
    EXPECT_EQ(pack().changed, 0);
    // Replaces the whole description, so b.plist is no longer described while a.png is described
    // just as before.
    write("a.json", R"({"images": [{"file": "Image/a.png", "w": 8, "h": 8}]})");
    const respack::PackResult again = pack();
    // The plist that an earlier run wrote is taken out of the pack, and the picture still
    // described must survive.
    EXPECT_EQ(again.removed, 1);
    EXPECT_FALSE(fs::exists(dir / "out/b.plist"));
    EXPECT_TRUE(fs::exists(dir / "out/Image/a.png"));
}

// A scene written "like" another with its changes packs to the same bytes
// as the same scene written out in full: nodes changed, added (also into a
// menu), and removed by name, keys dropped with null, timelines changed,
// added and removed, through a chain of two likes.
TEST_F(Respack, ALikeSceneIsTheSceneWrittenOut) {
    // Used word for word in both packs, so a.ccbi cannot differ and only the way b and c are
    // described is under test.
    const std::string base =
        R"({"file": "a.ccbi", "root": "stageLayer", "backdrop": {"fill": "#204060", "title": "Box"},
            "nodes": [{"menu": "objects", "items": [{"item": "box", "tag": 31, "x": 100, "y": 100, "w": 80, "h": 60}]},
                      {"sprite": "lid", "x": 100, "y": 80, "w": 90, "h": 20, "fill": "#806040"},
                      {"sprite": "hollow", "x": 100, "y": 100, "w": 60, "h": 40, "label": "", "visible": false},
                      {"label": "hint", "x": 100, "y": 200, "text": "Tap the box"}],
            "timelines": [{"name": "Open", "duration": 0.3, "hide": ["lid"], "show": ["hollow"]},
                          {"name": "OpenAfter", "from": "Open", "duration": 0}]})";
    // First pack, with b and c written out in full. Its files stay in the out folder as the
    // measure for the second pack.
    write("family.json", R"({"scenes": [)" + base + R"(,
        {"file": "b.ccbi", "root": "stageLayer", "backdrop": {"fill": "#204060", "title": "Box"},
         "nodes": [{"menu": "objects", "items": [{"item": "box", "tag": 31, "x": 100, "y": 100, "w": 80, "h": 60},
                                                 {"item": "key", "tag": 32, "x": 150, "y": 100, "w": 20, "h": 20}]},
                   {"sprite": "lid", "x": 100, "y": 80, "w": 90, "h": 20},
                   {"sprite": "hollow", "x": 100, "y": 100, "w": 60, "h": 40, "label": "", "visible": false},
                   {"sprite": "coin", "x": 100, "y": 100, "w": 30, "h": 30, "visible": false},
                   {"label": "hint", "x": 100, "y": 210, "text": "Tap the box"}],
         "timelines": [{"name": "Open", "duration": 0.3, "hide": ["lid"], "show": ["hollow", "coin"]},
                       {"name": "Take", "from": "Open", "duration": 0.3, "hide": ["coin"]}]},
        {"file": "c.ccbi", "root": "stageLayer", "backdrop": {"fill": "#204060", "title": "Box"},
         "nodes": [{"menu": "objects", "items": [{"item": "box", "tag": 31, "x": 100, "y": 100, "w": 80, "h": 60},
                                                 {"item": "key", "tag": 32, "x": 150, "y": 100, "w": 20, "h": 20}]},
                   {"sprite": "lid", "x": 100, "y": 80, "w": 90, "h": 20},
                   {"sprite": "hollow", "x": 100, "y": 100, "w": 60, "h": 40, "label": "", "visible": false},
                   {"sprite": "coin", "x": 100, "y": 100, "w": 30, "h": 30, "visible": false}],
         "timelines": [{"name": "Open", "duration": 0.3, "hide": ["lid"], "show": ["hollow", "coin"]},
                       {"name": "Take", "from": "Open", "duration": 0.3, "hide": ["coin"]}]}]})");
    const respack::PackResult written = pack();
    // More than the three scene files, so the pack also holds other files made for the scenes, and
    // these are compared as well.
    ASSERT_GT(written.files, 3);
    // Entries are matched by name and state only what differs. The lid loses its fill through
    // null, Open keeps its duration and "hide" while "show" is replaced, and "after" fixes where a
    // new node goes: after "box" puts the key inside the menu. c builds on b, which is itself
    // built on a, so b has to be resolved first.
    write("family.json", R"({"scenes": [)" + base + R"(,
        {"file": "b.ccbi", "like": "a.ccbi",
         "nodes": [{"item": "key", "tag": 32, "x": 150, "y": 100, "w": 20, "h": 20, "after": "box"},
                   {"sprite": "lid", "fill": null},
                   {"sprite": "coin", "x": 100, "y": 100, "w": 30, "h": 30, "visible": false, "after": "hollow"},
                   {"label": "hint", "y": 210}],
         "timelines": [{"name": "Open", "show": ["hollow", "coin"]}, {"name": "OpenAfter", "remove": true},
                       {"name": "Take", "from": "Open", "duration": 0.3, "hide": ["coin"]}]},
        {"file": "c.ccbi", "like": "b.ccbi", "nodes": [{"label": "hint", "remove": true}]}]})");
    const respack::PackResult liked = pack();
    EXPECT_EQ(liked.files, written.files);
    // A file counts as changed when its bytes differ from those already in the folder, so 0 means
    // the same bytes throughout. The equal file count and the 0 removed rule out files that were
    // added or dropped.
    EXPECT_EQ(liked.changed, 0) << "a like scene packs to other bytes than the scene written out";
    EXPECT_EQ(liked.removed, 0);
}

TEST_F(Respack, FaultsAreRefusedWithWhereAndWhy) {
    // Each description is written to be refused for one reason, and the expected text is the part
    // of the message that names it. The text box [4, 0, 8, 8], for instance, ends at 4 + 8 = 12 in
    // a picture 8 wide.
    struct Case {
        const char* description;
        const char* expected;
    } cases[] = {
        {R"({"image": []})", "unknown key \"image\""},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "fill": "#12345"}]})", "#12345"},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "fill": "nopalette.fill"}]})", "no palette"},
        {R"({"images": [{"file": "a.png", "w": 0, "h": 8}]})", "\"w\" and \"h\""},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8}, {"file": "a.png", "w": 8, "h": 8}]})", "described twice"},
        {R"({"images": [{"file": "../a.png", "w": 8, "h": 8}]})", "leaves the resource folder"},
        {R"({"plists": [{"file": "a.plist", "value": {"k": "{{missing}}"}}]})", "no answer \"missing\""},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "nodes": [{"sprite": "s", "w": 8, "h": 8, "member": "mAnimationManager"}]}]})",
         "mAnimationManager"},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "nodes": [{"item": "i", "tag": 1, "w": 8, "h": 8}]}]})",
         "inside a menu"},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "nodes": [{"sprite": "s", "w": 8, "h": 8, "colour": "#fff"}]}]})",
         "unknown key \"colour\""},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "timelines": [{"name": "T", "hide": ["nobody"]}]}]})",
         "no node \"nobody\""},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "timelines": [{"name": "T", "from": "T"}]}]})",
         "starts from itself"},
        {R"({"sounds": [{"file": "a.mp3", "notes": [0], "seconds": 0}]})", "\"seconds\""},
        {R"({"scenes": [{"file": "a.ccbi", "like": "base.ccbi"}]})", "\"like\" names \"base.ccbi\""},
        {R"({"scenes": [{"file": "a.ccbi", "like": "b.ccbi"}, {"file": "b.ccbi", "like": "a.ccbi"}]})",
         "cycle: a.ccbi -> b.ccbi -> a.ccbi"},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer"}, {"file": "b.ccbi", "like": "a.ccbi", "nodes": [{"sprite": "s", "remove": true}]}]})",
         "removes node \"s\""},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "figure": "item.teapot"}]})", "unknown figure 'item.teapot'"},
        {R"({"scenes": [{"file": "a.ccbi", "root": "stageLayer", "nodes": [{"sprite": "s", "w": 8, "h": 8, "figure": "zirru"}]}]})",
         "unknown figure 'zirru'"},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "figure": "ziru", "shade": 2}]})", "\"shade\""},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "label": "A", "textBox": [4, 0, 8, 8]}]})",
         "inside the picture"},
        {R"({"images": [{"file": "a.png", "w": 8, "h": 8, "label": "A", "textBox": [0, 0, 8]}]})", "[x, y, w, h]"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, so no earlier fault is left to be reported in place
        // of the one under test.
        write("case.json", c.description);
        const std::string fault = packFault();
        EXPECT_NE(fault.find(c.expected), std::string::npos) << c.description << "\n  gave: " << fault;
        // The message must say where as well as why, so the name of the description file has to be
        // in it.
        EXPECT_NE(fault.find("case.json"), std::string::npos) << fault;
    }
}

// Builds a run of equal frames. The count must not be negative, as the cast would turn it into a
// huge size.
std::vector<respack::FrameSize> sizesOf(int count, int width, int height) {
    return std::vector<respack::FrameSize>(static_cast<std::size_t>(count), respack::FrameSize{width, height});
}

// Sheets the size of the game's: the texture holds no more texels than the
// frames' grid needs (a square one where the frames make one), no side
// over 2048 unless a frame is wider, and every frame lies inside it with
// two texels to any other and to the right and bottom edges.
TEST(RespackSheet, FramesTakeAFewTexelsMoreThanTheirOwnAndKeepTheirGap) {
    // Joins the groups in the order given, so frames of one size stay next to each other in the
    // list.
    auto concat = [](std::vector<std::vector<respack::FrameSize>> parts) {
        std::vector<respack::FrameSize> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The limits are worked out with the gap of two added to each frame. Twelve of 400 x 400 make
    // three columns and four rows, 3 x 402 = 1206 by 4 x 402 = 1608. The frames 3000 and 20 wide
    // stand side by side in 3002 + 22 = 3024. No frames at all still give a texture of 1 x 1, not
    // an empty one.
    struct Case {
        const char* name;
        std::vector<respack::FrameSize> sizes;
        long long texels;  // at most
        int longerSide;    // at most
    };
    const Case cases[] = {
        // Six across would be fewer texels, but 2412 wide.
        {"twelve of 400 x 400", sizesOf(12, 400, 400), 1206LL * 1608, 2048},
        // One column is a few texels fewer, and 1776 long.
        {"eight of 560 x 220", sizesOf(8, 560, 220), 1124LL * 888, 1124},
        {"sixty-four of 130 x 130", sizesOf(64, 130, 130), 1056LL * 1056, 1056},
        // The frames' texels with their gaps, and a tenth.
        {"three sizes", concat({sizesOf(16, 260, 110), sizesOf(8, 480, 96), sizesOf(1, 560, 90)}),
         (16LL * 262 * 112 + 8 * 482 * 98 + 562 * 92) * 11 / 10, 2048},
        {"one frame", sizesOf(1, 37, 23), 39 * 25, 39},
        {"a frame wider than 2048", concat({sizesOf(1, 3000, 10), sizesOf(1, 20, 20)}), 3024 * 22, 3024},
        {"none", {}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const respack::SheetLayout layout = respack::layoutSheet(c.sizes);
        // Widened before multiplying, so the product cannot overflow an int.
        EXPECT_LE(static_cast<long long>(layout.width) * layout.height, c.texels);
        EXPECT_LE(std::max(layout.width, layout.height), c.longerSide);
        // A place belongs to the frame with the same index, so the counts must agree before the
        // loops below use both lists.
        ASSERT_EQ(layout.places.size(), c.sizes.size());
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const respack::SheetLayout::Place& a = layout.places[i];
            // A frame may touch the left and top edges, but needs the gap on its right and bottom.
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + c.sizes[i].width + respack::kSheetGap <= layout.width &&
                        a.y + c.sizes[i].height + respack::kSheetGap <= layout.height)
                << "frame " << i;
            for (std::size_t j = i + 1; j < c.sizes.size(); ++j) {
                const respack::SheetLayout::Place& b = layout.places[j];
                // Two frames are apart when, on at least one axis, one ends and leaves the gap
                // before the other begins. Frames 400 wide at x 0 and 402 just pass, since 0 + 400
                // + 2 <= 402; at 401 they would have to be apart vertically.
                const bool apart = a.x + c.sizes[i].width + respack::kSheetGap <= b.x ||
                                   b.x + c.sizes[j].width + respack::kSheetGap <= a.x ||
                                   a.y + c.sizes[i].height + respack::kSheetGap <= b.y ||
                                   b.y + c.sizes[j].height + respack::kSheetGap <= a.y;
                EXPECT_TRUE(apart) << "frames " << i << " and " << j;
            }
        }
    }
}

TEST(RespackSheet, FramesThatDoNotFitAreRefused) {
    // A side of 4097 is refused in either direction, and so is a width of zero. In the third case
    // every frame is small enough, but 120 of them with their gaps need 120 x 402 x 402 = 19392480
    // texels, more than the 16777216 of a 4096 x 4096 texture.
    const std::vector<respack::FrameSize> cases[] = {sizesOf(1, 4097, 10), sizesOf(1, 10, 4097), sizesOf(120, 400, 400),
                                                     sizesOf(1, 0, 10)};
    for (const auto& sizes : cases) EXPECT_THROW(respack::layoutSheet(sizes), std::runtime_error);
    respack::Picture picture;
    // A size that fits, so that the repeated name is the only thing left to refuse. Frames are
    // looked up by name, and two of the same name could not be told apart.
    picture.width = picture.height = 8;
    EXPECT_THROW(respack::packSheet({{"a.png", picture}, {"a.png", picture}}, "s.png"), std::runtime_error);
}

// A label with a text box of its own is written there and nowhere else,
// so that a banner's words keep clear of its drawing.
TEST(RespackPicture, ALabelStaysInItsTextBox) {
    // With the shape "none" only the label is painted, so each pixel that is not clear belongs to
    // the text. The box covers x from 120 up to 190 and y from 10 up to 70, the far edges not
    // included.
    const nlohmann::json description = {{"w", 200},
                                        {"h", 80},
                                        {"shape", "none"},
                                        {"ink", "#000000"},
                                        {"label", "Stage 1\nThe Barn"},
                                        {"textBox", {120, 10, 70, 60}}};
    const respack::Picture picture = respack::pictureFromJson(description, {}, respack::Picture{});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 80);
    cairo_t* cr = cairo_create(surface);
    respack::drawPicture(cr, picture, 0, 0);
    cairo_destroy(cr);
    // Cairo requires the flush before the pixels are read directly from memory.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int inside = 0, outside = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Rows are a stride apart, which may be more than 200 x 4 bytes. Each pixel is a
            // 32-bit word with alpha in its top byte, which is byte 3 on a little-endian machine.
            if (data[y * stride + x * 4 + 3] == 0) continue;
            (x >= 120 && x < 190 && y >= 10 && y < 70 ? inside : outside) += 1;
        }
    }
    cairo_surface_destroy(surface);
    // Shows that the label was written at all; without this, an empty picture would pass the check
    // for pixels outside.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
