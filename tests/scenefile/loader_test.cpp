// The node loader's own property names, custom properties, what it logs for
// names it does not know, and the loader library.
#include "engine/scenefile/CCBKeyframe.h"
#include "reader_fixtures.h"
#include "support/PngWriter.h"

using namespace reader_test;
using engine::Size;
using engine::Vec2;
using engine::scenefile::NodeLoader;
using engine::scenefile::NodeLoaderLibrary;
using PT = scenewriter::PropertyType;

namespace {

// Apart from the library test, the tests here write a small file with one or more nodes, read it
// back through the fixture and check the nodes that come out.
class LoaderTest : public ReaderFixture {};

// The numbers differ from one another, so a value that lands in the wrong setter shows up.
// Properties apply in file order: "rotation" sets 10 first, then "rotationX" and "rotationY"
// replace it with 20 and 30. Were "rotation" applied last, both axes would end at 10.
TEST_F(LoaderTest, CommonNodeProperties) {
    writeDocument("node.ccbi", document(node("CCNode", {
                                                           prop(PT::Position, "position", sw::TypedVec2{3, 4, 0}),
                                                           prop(PT::Size, "contentSize", sw::TypedVec2{40, 20, 0}),
                                                           prop(PT::Point, "anchorPoint", sw::Vec2{0.25f, 0.75f}),
                                                           prop(PT::Scale, "scale", sw::TypedVec2{2, 0.5f, 1}),
                                                           prop(PT::Degrees, "rotation", 10.0f),
                                                           prop(PT::Degrees, "rotationX", 20.0f),
                                                           prop(PT::Degrees, "rotationY", 30.0f),
                                                           prop(PT::FloatPair, "skew", sw::Vec2{5, 6}),
                                                           prop(PT::Integer, "tag", 12),
                                                           prop(PT::Bool, "visible", false),
                                                           prop(PT::Bool, "ignoreAnchorPointForPosition", true),
                                                       })));
    Node* n = read("node");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getPosition(), Vec2(3, 4));
    EXPECT_EQ(n->getContentSize().width, 40);
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0.25f, 0.75f));
    // The third member of the scale is 1 here, unlike the 0 of the position and size, and the
    // factors still arrive unchanged as 2 and 0.5.
    EXPECT_EQ(n->getScaleX(), 2.0f);
    EXPECT_EQ(n->getScaleY(), 0.5f);
    EXPECT_EQ(n->getRotationSkewX(), 20.0f);
    EXPECT_EQ(n->getRotationSkewY(), 30.0f);
    EXPECT_EQ(n->getSkewX(), 5.0f);
    EXPECT_EQ(n->getSkewY(), 6.0f);
    EXPECT_EQ(n->getTag(), 12);
    EXPECT_FALSE(n->isVisible());
    EXPECT_TRUE(n->isIgnoreAnchorPointForPosition());
}

// For a name the base loader does not know, the property's type decides. Integer, Bool, Float and
// String values are kept as custom properties without a message; the other types listed are logged
// as unexpected and dropped. Names such as "opacity" or "color" get no special treatment, since
// the base loader does not handle them.
TEST_F(LoaderTest, NamesTheBaseDoesNotKnow) {
    // In each row exactly one of the two flags is true: a property is either kept or reported, not
    // both and not neither.
    struct Case {
        sw::Property property;
        bool logs;
        bool custom;
    };
    const Case cases[] = {
        {prop(PT::Integer, "stage", 3), false, true},
        {prop(PT::Bool, "locked", true), false, true},
        {prop(PT::Float, "speed", 1.5f), false, true},
        {prop(PT::String, "label", std::string("a")), false, true},
        {prop(PT::Degrees, "spin", 1.0f), true, false},
        {prop(PT::Position, "offset", sw::TypedVec2{1, 1, 0}), true, false},
        {prop(PT::Byte, "opacity", std::uint8_t{3}), true, false},
        {prop(PT::Color, "color", sw::Color3{1, 2, 3}), true, false},
        {prop(PT::Text, "string", std::string("t")), true, false},
        {prop(PT::Choice, "direction", 1), true, false},
        {prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{1, 0}), true, false},
        {prop(PT::Flip, "flip", sw::Flip{true, false}), true, false},
        {prop(PT::ColorVariance, "startColor", sw::ColorVariance{}), true, false},
        {prop(PT::FloatVariance, "life", sw::FloatVariance{1, 2}), true, false},
        {prop(PT::ScaledFloat, "fontSize", sw::ScaledFloat{12, 1}), true, false},
        {prop(PT::PlainPoint, "p", sw::Vec2{1, 2}), true, false},
        {prop(PT::FontName, "fontName", std::string("Sans")), true, false},
        {prop(PT::FontFile, "fntFile", std::string("a.fnt")), true, false},
        {prop(PT::Texture, "texture", std::string("")), true, false},
        {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", ""}), true, false},
        {prop(PT::Animation, "animation", sw::AnimationRef{"", ""}), true, false},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file with a single node carrying a single property, so
        // whatever is logged or kept comes from that property.
        writeDocument("names.ccbi", document(node("BoundNode", {c.property})));
        // Lives for one pass of the loop, so a message from an earlier case cannot satisfy this
        // one.
        LogCapture log;
        // BoundNode gathers the custom properties in a map that the test can look into. The cast
        // is unchecked and relies on the fixture's loader building that class; a failed read stays
        // null and is caught below.
        auto* n = static_cast<BoundNode*>(read("names"));
        ASSERT_NE(n, nullptr) << c.property.name;
        EXPECT_EQ(log.contains("Unexpected property: '" + c.property.name + "'!"), c.logs) << c.property.name;
        EXPECT_EQ(n->customProperties.count(c.property.name), c.custom ? 1u : 0u) << c.property.name;
    }
}

TEST_F(LoaderTest, CustomPropertiesStartEmptyForEachNode) {
    // One loader builds both nodes; the second must not see the first's.
    writeDocument("two.ccbi", document(node("BoundNode", {prop(PT::Integer, "a", 1)},
                                            {node("BoundNode", {prop(PT::Integer, "b", 2)})})));
    auto* root = static_cast<BoundNode*>(read("two"));
    ASSERT_NE(root, nullptr);
    auto* child = static_cast<BoundNode*>(root->getChildren().at(0));
    // The sizes matter as much as the names: if the loader carried "a" over from the root, the
    // child would hold two entries.
    EXPECT_EQ(root->customProperties.size(), 1u);
    EXPECT_EQ(child->customProperties.size(), 1u);
    EXPECT_EQ(child->customProperties.count("b"), 1u);
}

// A sprite frame may name a plain image file, and the whole image then becomes the frame. Covers a
// picture that loads, one that does not, and the frame recorded for the animation.
TEST_F(LoaderTest, SpriteFramesFromWholeImages) {
    testing_support::Pixels pixels;
    pixels.width = 8;
    pixels.height = 4;
    // Four bytes for each of the 8 by 4 pixels, 128 in all, every one 0xFF: opaque white.
    pixels.rgba.assign(8 * 4 * 4, 0xFF);
    std::filesystem::create_directories(dir + "Images");
    ASSERT_TRUE(testing_support::writePng(dir + "Images/logo.png", pixels));

    sw::Sequence blink;
    blink.name = "blink";
    blink.duration = 1;
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    // Two keyframes, at the start and the end of the one-second sequence. The second names a
    // picture that was not written, so the read has to get past a keyframe whose image is absent.
    animation.properties = {{"displayFrame",
                             PT::SpriteFrame,
                             {{0, sw::Easing::Linear, 0, sw::SpriteFrameRef{"", "Images/logo.png"}},
                              {1, sw::Easing::Linear, 0, sw::SpriteFrameRef{"", "Images/none.png"}}}}};
    sw::Node animated =
        node("CCSprite", {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", "Images/logo.png"})});
    animated.animations = {animation};
    auto doc = document(
        node("CCNode", {},
             {
                 animated,
                 node("CCSprite", {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", "Images/none.png"})}),
                 node("CCSprite", {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", ""})}),
             }));
    doc.sequences = {blink};
    writeDocument("sprites.ccbi", doc);

    // The reader is made here and kept in a variable because its animation manager is needed after
    // the read.
    CCBReader* reader = newReader();
    Node* root = keep(reader->readNodeGraphFromFile("sprites", nullptr, Size(1, 1)));
    ASSERT_NE(root, nullptr);
    Node* sprite = root->getChildren().at(0);
    EXPECT_EQ(sprite->getContentSize().width, 8);
    EXPECT_EQ(sprite->getContentSize().height, 4);
    // The file's frame is what the player puts back; the keyframes carry
    // theirs as objects, and an image that cannot be loaded gives none.
    auto* manager = reader->getAnimationManager();
    // The cast checks that the stored object really is a sprite frame; its width of 8 shows that
    // it spans the whole picture.
    auto* base = dynamic_cast<engine::SpriteFrame*>(manager->getBaseObject(sprite, "displayFrame"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getRect().size.width, 8);
    // A frame that gives no picture does not fail the read: the node is still built, with zero
    // width.
    for (int i : {1, 2}) EXPECT_EQ(root->getChildren().at(i)->getContentSize().width, 0) << i;
}

// Follows ownership through reference counts. A loader starts at 1 from its creation; registering
// the first adds the library's own reference, making 2. The second is turned away because the name
// is taken, and stays at 1, so the library holds nothing on it.
TEST_F(LoaderTest, LibraryKeepsTheFirstLoaderOfAName) {
    NodeLoaderLibrary* lib = NodeLoaderLibrary::create();
    NodeLoader* first = NodeLoader::create();
    NodeLoader* second = NodeLoader::create();
    lib->registerNodeLoader("stageLayer", first);
    lib->registerNodeLoader("stageLayer", second);
    EXPECT_EQ(lib->findNodeLoader("stageLayer"), first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // A name that was not registered gives null, so callers have to check the result.
    EXPECT_EQ(lib->findNodeLoader("mainLayer"), nullptr);
    EXPECT_NE(NodeLoaderLibrary::newDefaultNodeLoaderLibrary()->findNodeLoader("CCNode"), nullptr);
    // Clearing gives back the library's reference, taking the first loader from 2 to 1, and the
    // name can no longer be found.
    lib->removeAllLoaders(true);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(lib->findNodeLoader("stageLayer"), nullptr);
}

}  // namespace
