// The pictures a scene file names, found from its string table and those of
// the files it embeds, and decoded ahead on the texture cache's loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "default_loader_fixtures.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "reader_fixtures.h"

namespace reader_test {
namespace {

using PT = sw::PropertyType;
using engine::scenefile::decodePicturesAhead;
using engine::scenefile::PictureNameReader;
using engine::scenefile::picturesNamedIn;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

sw::Node sprite(const std::string& sheet, const std::string& frame) {
    return node("Sprite", {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{sheet, frame})});
}

class ScenePicturesTest : public ReaderFixture {
protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        writeSolidPng(dir + "Pics/wall.png", 4, 4, 0xFF0000FF);
        writeSolidPng(dir + "Pics/other.png", 4, 4, 0x00FF00FF);
        writeSolidPng(dir + "Pics/sheet.png", 8, 8, 0x0000FFFF);
        // A sheet whose picture has another name than the sheet, and a
        // property list that is no sheet at all.
        writeText("Pics/cut.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
                  "</dict></dict><key>metadata</key><dict><key>textureFileName</key><string>sheet.png</string>"
                  "</dict></dict></plist>\n");
        writeText("Pics/settings.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>volume</key><integer>3</integer></dict></plist>\n");
    }
    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string full(const std::string& name) const { return dir + name; }
};

TEST_F(ScenePicturesTest, NamesEachPictureOfTheFileItsSheetsAndWhatItEmbedsOnce) {
    // Inner embeds Outer back: the walk must neither loop nor repeat.
    writeDocument(
        "Inner.ccbi",
        document(node("Node", {}, {sprite("", "Pics/other.png"), sprite("", "Pics/wall.png"), embed("Outer.ccbi")})));
    writeDocument("Outer.ccbi", document(node("Node", {prop(PT::String, "note", std::string("Pics/settings.plist"))},
                                              {sprite("", "Pics/wall.png"), sprite("Pics/cut.plist", "a.png"),
                                               sprite("", "Pics/missing.png"), embed("Inner")})));

    const std::vector<std::string> expected{full("Pics/other.png"), full("Pics/sheet.png"), full("Pics/wall.png")};
    EXPECT_EQ(sorted(picturesNamedIn({"Outer.ccbi"})), expected);
    // Named without extension, as the game names its rooms, and together
    // with a file already walked.
    EXPECT_EQ(sorted(picturesNamedIn({"Inner", "Outer.ccbi"})), expected);
}

// Code loads some pictures and sheets by name, outside any scene file: the
// same list takes them, each counted once with what the files name.
TEST_F(ScenePicturesTest, APictureOrSheetInTheListStandsForItself) {
    writeDocument("Room.ccbi", document(node("Node", {}, {sprite("", "Pics/wall.png")})));
    const std::vector<std::string> expected{full("Pics/other.png"), full("Pics/sheet.png"), full("Pics/wall.png")};
    EXPECT_EQ(sorted(picturesNamedIn({"Pics/cut.plist", "Room", "Pics/other.png", "Pics/wall.png", "Pics/cut.plist"})),
              expected);
    // A property list that is no sheet, and names of no file, add nothing.
    EXPECT_TRUE(picturesNamedIn({"Pics/settings.plist", "Pics/missing.png", "Pics/missing.plist"}).empty());
}

TEST_F(ScenePicturesTest, MissingOrBrokenFilesNameNothing) {
    LogCapture quiet;
    writeFile("Broken.ccbi", {'i', 'b', 'c', 'c', 5});
    writeFile("Foreign.ccbi", {'P', 'K', 3, 4, 0, 0});
    EXPECT_TRUE(picturesNamedIn({"Nowhere.ccbi", "Broken.ccbi", "Foreign.ccbi"}).empty());
}

// Read a file a call (no time to spare), the reader finds what one reading
// finds, in the same order; with time to spare, one call reads them all.
TEST_F(ScenePicturesTest, ReadInPiecesItFindsWhatOneReadingFinds) {
    writeDocument("Inner.ccbi", document(node("Node", {}, {sprite("", "Pics/other.png"), embed("Outer.ccbi")})));
    writeDocument("Outer.ccbi", document(node("Node", {}, {sprite("Pics/cut.plist", "a.png"), embed("Inner")})));
    writeDocument("Room.ccbi", document(node("Node", {}, {sprite("", "Pics/wall.png"), sprite("", "Pics/other.png")})));
    const std::vector<std::string> files{"Outer", "Pics/wall.png", "Room.ccbi", "Nowhere"};
    const std::vector<std::string> whole = picturesNamedIn(files);
    ASSERT_EQ(sorted(whole),
              (std::vector<std::string>{full("Pics/other.png"), full("Pics/sheet.png"), full("Pics/wall.png")}));

    PictureNameReader pieces(files);
    int unfinished = 0;
    while (!pieces.readFor(std::chrono::microseconds(0))) ASSERT_LT(++unfinished, 50);
    EXPECT_GE(unfinished, 2);
    EXPECT_TRUE(pieces.done());
    EXPECT_EQ(pieces.take(), whole);

    PictureNameReader atOnce(files);
    EXPECT_TRUE(atOnce.readFor(std::chrono::seconds(10)));
    EXPECT_EQ(atOnce.take(), whole);
}

TEST_F(ScenePicturesTest, DecodesAheadOnTheLoaderAndLaterFramesUploadEach) {
    writeDocument("Room.ccbi",
                  document(node("Node", {}, {sprite("", "Pics/wall.png"), sprite("Pics/cut.plist", "a.png")})));
    engine::TextureCache* textures = director->getTextureCache();
    textures->addImage("Pics/wall.png");

    // The cached one is not asked for again.
    EXPECT_EQ(decodePicturesAhead({"Room"}), 1);
    EXPECT_EQ(textures->getTextureForKey(full("Pics/sheet.png")), nullptr) << "uploaded in the same frame";
    EXPECT_TRUE(stepper.stepUntilTexturesAnswered());
    ASSERT_NE(textures->getTextureForKey(full("Pics/sheet.png")), nullptr);
    EXPECT_EQ(textures->getLoaderStats().imagesDecoded, 1);
    EXPECT_EQ(decodePicturesAhead({"Room"}), 0);
}

// A frame cut out of its sheet ahead is taken as it is: the sheet's whole
// picture is not decoded on the main thread for it.
TEST_F(ScenePicturesTest, AFrameCutAheadIsTakenWithoutLoadingItsSheet) {
    writeText("Pics/titles.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{2,2},{4,4}}</string>"
              "<key>rotated</key><false/><key>offset</key><string>{0,0}</string>"
              "<key>sourceSize</key><string>{4,4}</string></dict></dict><key>metadata</key><dict><key>format</"
              "key><integer>2</integer>"
              "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>\n");
    writeDocument("Box.ccbi",
                  document(node("CCNode", {},
                                {node("CCSprite", {prop(PT::SpriteFrame, "displayFrame",
                                                        sw::SpriteFrameRef{"Pics/titles.plist", "a.png"})})})));
    engine::TextureCache* textures = director->getTextureCache();
    auto* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFramesCutAsync("Pics/titles.plist", {"a.png"});
    ASSERT_TRUE(stepper.stepUntilTexturesAnswered());
    ASSERT_TRUE(frames->hasCutSpriteFrame("a.png"));

    engine::Node* box = read("Box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getChildrenCount(), 1u);
    auto* shown = dynamic_cast<engine::Sprite*>(box->getChildren().at(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTexture(), frames->getSpriteFrameByName("a.png")->getTexture());
    EXPECT_EQ(textures->getMainThreadDecodes(), 0);
    EXPECT_EQ(textures->getTextureForKey(full("Pics/sheet.png")), nullptr);
    frames->letCutSpriteFramesGo({"a.png"});
}

}  // namespace
}  // namespace reader_test
