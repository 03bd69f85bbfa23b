// The default loaders: what each property name does to its node, which
// names are ignored, and where the names a loader does not know end up.
#include <limits>

#include "default_loader_fixtures.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/ScrollView.h"

using namespace reader_test;
using engine::BlendFactors;
using engine::Color3B;
using engine::Color4F;
using engine::Size;
using engine::Vec2;
using engine::extension::Control;
using engine::extension::ControlButton;
using engine::extension::ControlEvent;
using engine::extension::Scale9Sprite;
using engine::extension::ScrollView;
using PT = scenewriter::PropertyType;
using TT = scenewriter::TargetType;

namespace {

// Every test writes a small document with the scene writer, reads it back through the library's
// loaders and inspects the resulting node, so a failure can come from the loader or from the
// property as written.
class DefaultLoaderTest : public ReaderFixture {
protected:
    void SetUp() override {
        // The base class sets up first, before its folder is used for the images.
        ReaderFixture::SetUp();
        // The two images differ in size on purpose: 16 x 8 for red and 12 x 12 for green. Tests
        // can then tell which one was loaded from a content size alone, without looking at pixels.
        writeSolidPng(dir + "Images/red.png", 16, 8, 0xFF0000FF);
        writeSolidPng(dir + "Images/green.png", 12, 12, 0x00FF00FF);
    }

    // Writes the root as "doc.ccbi", replacing the document of an earlier call in the same test,
    // and reads it back. The checks are EXPECT ones because gtest's ASSERT macros need a function
    // that returns void. The result can therefore be null, on a failed read or a wrong class, and
    // callers must assert on it before using it.
    template <class T>
    T* load(sw::Node root) {
        writeDocument("doc.ccbi", document(std::move(root)));
        Node* node = read("doc");
        EXPECT_NE(node, nullptr);
        T* typed = dynamic_cast<T*>(node);
        EXPECT_NE(typed, nullptr) << "the node has the wrong class";
        return typed;
    }
    // The first child of a bound root, which resolves the callbacks.
    template <class T>
    T* loadUnderBoundRoot(sw::Node child, BoundNode** rootOut) {
        // The child is the only one given to the root, so it must come out at index 0. Callbacks
        // aimed at the document root find their handlers on this BoundNode.
        auto* root = load<BoundNode>(node("BoundNode", {}, {std::move(child)}));
        *rootOut = root;
        // The root is handed out before this check, so the caller's pointer is replaced even when
        // the child is missing. A child of another class also comes back as null, from the cast
        // below.
        if (!root || root->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(root->getChildren().at(0));
    }
};

TEST_F(DefaultLoaderTest, EveryEngineClassHasALoader) {
    // These are the class names as documents spell them, and loaders are looked up by that exact
    // text. They need not match the engine's own class names: "CCLabelBMFont" and "CCLabelTTF"
    // both produce an engine::Label.
    for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont",
                             "CCLabelTTF", "CCScale9Sprite", "CCScrollView", "CCBFile", "CCMenu", "CCMenuItemImage",
                             "CCControlButton", "CCParticleSystemQuad"}) {
        // EXPECT lets the loop go on, so one run reports every class that lacks a loader.
        EXPECT_NE(library->findNodeLoader(name), nullptr) << name;
    }
}

TEST_F(DefaultLoaderTest, Layers) {
    // The capture must exist before the document is read, or messages from loading would be
    // missed.
    LogCapture log;
    auto* layer = load<engine::Layer>(node("CCLayer", {
                                                          prop(PT::Bool, "isTouchEnabled", true),
                                                          prop(PT::Bool, "isAccelerometerEnabled", true),
                                                          prop(PT::Bool, "isMouseEnabled", true),
                                                          prop(PT::Bool, "isKeyboardEnabled", true),
                                                      }));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    // The mouse and keyboard switches are dropped without a word, and are
    // no custom properties either.
    EXPECT_TRUE(library->findNodeLoader("CCLayer")->getCustomProperties().empty());
    // Calling front() here is fine when there are no lines: gtest evaluates the streamed message
    // only after the check has failed, and then at least one line exists.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    auto* colour = load<engine::LayerColor>(
        node("CCLayerColor", {
                                 prop(PT::Color, "color", sw::Color3{10, 20, 30}),
                                 prop(PT::Byte, "opacity", std::uint8_t{40}),
                                 prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_ONE, GL_ONE}),
                                 prop(PT::Bool, "isTouchEnabled", true),
                             }));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(colour->getOpacity(), 40);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(colour->getBlendFunc(), (BlendFactors{GL_ONE, GL_ONE}));
    // The touch switch is a property of the plain layer, and it must keep working on the more
    // specific colour layer.
    EXPECT_TRUE(colour->isTouchEnabled());

    // Start and end values all differ, so a loader that swapped the two ends, or a colour with an
    // opacity, would fail below.
    auto* gradient = load<engine::LayerGradient>(
        node("CCLayerGradient", {
                                    prop(PT::Color, "startColor", sw::Color3{255, 0, 0}),
                                    prop(PT::Color, "endColor", sw::Color3{0, 0, 255}),
                                    prop(PT::Byte, "startOpacity", std::uint8_t{200}),
                                    prop(PT::Byte, "endOpacity", std::uint8_t{100}),
                                    prop(PT::Point, "vector", sw::Vec2{1, 0}),
                                    prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_SRC_ALPHA, GL_ONE}),
                                }));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(gradient->getStartOpacity(), 200);
    EXPECT_EQ(gradient->getEndOpacity(), 100);
    EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
    // The pair GL_SRC_ALPHA, GL_ONE from the document is compared with the engine's named
    // constant, which ties the raw GL numbers in the file to the blend mode the rest of the engine
    // uses.
    EXPECT_EQ(gradient->getBlendFunc(), BlendFactors::ADDITIVE);
}

TEST_F(DefaultLoaderTest, MenusHaveNoSizeUnlessTheFileGivesOne) {
    // A menu without any properties is the base case: it must not pick up a size of its own, such
    // as that of the window.
    auto* menu = load<engine::Menu>(node("CCMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getContentSize(), Size(0, 0));
    menu = load<engine::Menu>(node(
        "CCMenu", {prop(PT::Size, "contentSize", sw::TypedVec2{50, 60, 0}), prop(PT::Bool, "isTouchEnabled", false)}));
    ASSERT_NE(menu, nullptr);
    // With 0 as the third value of the TypedVec2, the two numbers are taken as they stand: 50 and
    // 60 in the file become a size of 50 x 60.
    EXPECT_EQ(menu->getContentSize(), Size(50, 60));
    EXPECT_FALSE(menu->isTouchEnabled());
}

TEST_F(DefaultLoaderTest, Sprites) {
    // The displayFrame property appears twice, first with an image that exists and last with one
    // that does not. The failing one comes after the others, so it could undo the earlier frame if
    // the loader cleared the sprite on a failed lookup.
    auto* sprite = load<engine::Sprite>(
        node("CCSprite", {
                             prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", "Images/red.png"}),
                             prop(PT::Flip, "flip", sw::Flip{true, false}),
                             prop(PT::Color, "color", sw::Color3{1, 2, 3}),
                             prop(PT::Byte, "opacity", std::uint8_t{128}),
                             prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_ONE, GL_ZERO}),
                             // A frame that cannot be found leaves the red one.
                             prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", "Images/none.png"}),
                         }));
    ASSERT_NE(sprite, nullptr);
    // 16 x 8 is the size of red.png, which proves that the missing second frame did not replace
    // the first.
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
    EXPECT_TRUE(sprite->isFlippedX());
    // Only the horizontal flip is set in the file, so a loader that mixed up the two flags would
    // fail one of these two checks.
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(sprite->getOpacity(), 128);
    // GL_ONE, GL_ZERO writes the source over the destination, which is what the engine's DISABLED
    // constant stands for.
    EXPECT_EQ(sprite->getBlendFunc(), BlendFactors::DISABLED);
}

TEST_F(DefaultLoaderTest, BitmapFontLabels) {
    // The descriptor and its page image must be on disk before the label is loaded, since its
    // fntFile property opens them.
    writeBlockFont(dir);
    auto* label = load<engine::Label>(
        node("CCLabelBMFont", {
                                  prop(PT::FontFile, "fntFile", std::string("Fonts/block.fnt")),
                                  prop(PT::Text, "string", std::string("AB C")),
                                  prop(PT::Color, "color", sw::Color3{0, 255, 0}),
                                  prop(PT::Byte, "opacity", std::uint8_t{99}),
                                  prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_SRC_ALPHA, GL_ONE}),
                              }));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelKind(), engine::LabelKind::BITMAP_FONT);
    // Only a part of the path is compared, so the label may store either the name from the file or
    // a longer path with the resource folder in front.
    EXPECT_NE(label->getBMFontFilePath().find("Fonts/block.fnt"), std::string::npos);
    EXPECT_EQ(label->getString(), "AB C");
    // The space counts like a letter: it has an empty box but an advance of 10, so "AB C" is 4 x
    // 10 = 40 wide. The last glyph contributes its full advance as well; with its 8 wide box
    // instead, the width would be 38. The height is the font's line height of 12.
    EXPECT_EQ(label->getContentSize(), Size(40, 12));  // four advances
    EXPECT_EQ(label->getColor(), Color3B(0, 255, 0));
    EXPECT_EQ(label->getOpacity(), 99);
    EXPECT_EQ(label->getBlendFunc(), BlendFactors::ADDITIVE);
}

TEST_F(DefaultLoaderTest, SystemFontLabels) {
    // The document gives the vertical alignment before the horizontal one. If setting the second
    // reset the first to a default, the vertical check below would fail.
    auto* label = load<engine::Label>(node("CCLabelTTF", {
                                                             prop(PT::FontName, "fontName", std::string("Sans")),
                                                             prop(PT::Text, "string", std::string("hello")),
                                                             prop(PT::ScaledFloat, "fontSize", sw::ScaledFloat{20, 0}),
                                                             prop(PT::Choice, "verticalAlignment", 2),
                                                             prop(PT::Choice, "horizontalAlignment", 1),
                                                             prop(PT::Size, "dimensions", sw::TypedVec2{120, 40, 0}),
                                                             prop(PT::Color, "color", sw::Color3{9, 8, 7}),
                                                         }));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Sans");
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_EQ(label->getSystemFontSize(), 20.0f);
    // Each alignment keeps the other one.
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    // The alignments are stored as plain numbers: 2 is the bottom for the vertical one, and 1 is
    // the centre for the horizontal one.
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getDimensions(), Size(120, 40));
    EXPECT_EQ(label->getColor(), Color3B(9, 8, 7));

    // A text box the file gets wrong is no box, not a wrapped-around number.
    label = load<engine::Label>(node("CCLabelTTF", {prop(PT::Size, "dimensions", sw::TypedVec2{-5, 1e30f, 0})}));
    ASSERT_NE(label, nullptr);
    // The negative width becomes 0, meaning no box in that direction. Converted straight to an
    // unsigned number, -5 would have no defined result.
    EXPECT_EQ(label->getDimensions().width, 0.0f);
    // The bound is loose on purpose: 4e9 lies a little below 2^32, so a height clamped to the
    // largest 32-bit unsigned value passes, as does an unclamped one, while one that wrapped to
    // something small fails.
    EXPECT_GT(label->getDimensions().height, 4e9f);
}

// A font size no text bitmap can hold, or no number at all, would overflow
// on its way to the text drawer: it is refused with a log line.
TEST_F(DefaultLoaderTest, FontSizesThatCannotBeDrawnAreRefused) {
    // NaN needs a row of its own because every ordered comparison with it is false: a check
    // written as "larger than the limit" would let it through. The last value covers the negative
    // side, where an upper limit alone would not help.
    for (float size :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1e30f}) {
        // A fresh capture for each size, so that a message logged for an earlier size cannot
        // satisfy the check for this one.
        LogCapture log;
        auto* label =
            load<engine::Label>(node("CCLabelTTF", {
                                                       prop(PT::Text, "string", std::string("big")),
                                                       prop(PT::ScaledFloat, "fontSize", sw::ScaledFloat{size, 0}),
                                                   }));
        ASSERT_NE(label, nullptr);
        // 12 is the size the label has when nothing sets one, so the refused property must leave
        // the label as it was and not store a clamped number.
        EXPECT_EQ(label->getSystemFontSize(), 12.0f) << size;
        EXPECT_TRUE(log.contains("out of range; ignored")) << size;
        label->getContentSize();  // lays the text out

        // The same sizes go through the button's loader, which takes them per state under
        // "titleTTFSize|1" and so needs the range check too.
        BoundNode* root = nullptr;
        auto* button = loadUnderBoundRoot<ControlButton>(
            node("CCControlButton",
                 {
                     prop(PT::String, "title|1", std::string("big")),
                     prop(PT::ScaledFloat, "titleTTFSize|1", sw::ScaledFloat{size, 0}),
                 }),
            &root);
        ASSERT_NE(button, nullptr);
        // The refused size must leave the normal state at 12 as well, matching the label.
        EXPECT_EQ(button->getTitleTTFSizeForState(Control::ControlState::NORMAL), 12.0f) << size;
    }
}

TEST_F(DefaultLoaderTest, NineSliceSprites) {
    LogCapture log;
    // The document sets contentSize to 1 x 1 and preferedSize to 100 x 50, so the checks can tell
    // which one decides. The four insets are all different, so a mix-up of sides would show.
    auto* sprite = load<Scale9Sprite>(
        node("CCScale9Sprite", {
                                   prop(PT::SpriteFrame, "spriteFrame", sw::SpriteFrameRef{"", "Images/green.png"}),
                                   prop(PT::Size, "contentSize", sw::TypedVec2{1, 1, 0}),
                                   prop(PT::Size, "preferedSize", sw::TypedVec2{100, 50, 0}),
                                   prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_ONE, GL_ONE}),
                                   prop(PT::Color, "color", sw::Color3{5, 6, 7}),
                                   prop(PT::Byte, "opacity", std::uint8_t{77}),
                                   prop(PT::Float, "insetLeft", 2.0f),
                                   prop(PT::Float, "insetTop", 3.0f),
                                   prop(PT::Float, "insetRight", 4.0f),
                                   prop(PT::Float, "insetBottom", 5.0f),
                               }));
    ASSERT_NE(sprite, nullptr);
    // No anchor is given in this document, and the sprite must then sit at (0, 0), its lower left
    // corner. The second document below covers the case where the file does give one.
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 0));
    // The original size remains that of green.png, 12 x 12, however far the sprite is stretched.
    EXPECT_EQ(sprite->getOriginalSize(), Size(12, 12));
    // The preferred size wins over the 1 x 1 contentSize.
    EXPECT_EQ(sprite->getContentSize(), Size(100, 50));
    EXPECT_EQ(sprite->getColor(), Color3B(5, 6, 7));
    EXPECT_EQ(sprite->getOpacity(), 77);
    EXPECT_EQ(sprite->getInsetLeft(), 2.0f);
    EXPECT_EQ(sprite->getInsetTop(), 3.0f);
    EXPECT_EQ(sprite->getInsetRight(), 4.0f);
    EXPECT_EQ(sprite->getInsetBottom(), 5.0f);
    // None of the names above may fall through to the custom properties. The float insets would
    // end up there unnoticed if the loader did not know them, since unknown floats are not logged.
    EXPECT_TRUE(library->findNodeLoader("CCScale9Sprite")->getCustomProperties().empty());
    // Only complaints about unknown names are ruled out here; other log lines would not fail the
    // test.
    EXPECT_FALSE(log.contains("Unexpected property"));

    sprite = load<Scale9Sprite>(node("CCScale9Sprite", {prop(PT::Point, "anchorPoint", sw::Vec2{0.5f, 1})}));
    ASSERT_NE(sprite, nullptr);
    // An anchor from the file must win over the (0, 0) that the loader's sprites have without one,
    // so that default has to be applied before the properties are.
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 1));
}

TEST_F(DefaultLoaderTest, ScrollViews) {
    // The content file has to be written before the scroll view is read, because the container
    // property loads it by name at that point.
    writeDocument("content.ccbi",
                  document(node("CCLayerColor", {prop(PT::Size, "contentSize", sw::TypedVec2{400, 600, 0})})));
    auto* view = load<ScrollView>(node("CCScrollView", {
                                                           prop(PT::Size, "contentSize", sw::TypedVec2{100, 200, 0}),
                                                           prop(PT::Bool, "clipsToBounds", false),
                                                           prop(PT::Bool, "bounces", false),
                                                           prop(PT::Float, "scale", 0.5f),
                                                           prop(PT::SubFile, "container", std::string("content.ccbi")),
                                                           prop(PT::Choice, "direction", 1),
                                                       }));
    ASSERT_NE(view, nullptr);
    // For a scroll view the contentSize property is the visible window, 100 x 200, and not the
    // size of what scrolls inside it.
    EXPECT_EQ(view->getViewSize(), Size(100, 200));
    EXPECT_FALSE(view->isClippingToBounds());
    EXPECT_FALSE(view->isBounceable());
    ASSERT_NE(dynamic_cast<engine::LayerColor*>(view->getContainer()), nullptr);
    // The getter of the same name reports the container instead, so it returns the 400 x 600 of
    // the embedded document. The two sizes must not be mixed up when the loader changes.
    EXPECT_EQ(view->getContentSize(), Size(400, 600));
    EXPECT_EQ(view->getScale(), 0.5f);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::VERTICAL);
    // The bounce limits follow the new container.
    const Vec2 minLimit = view->getBounceMinLimit();
    view->updateBounceLimits();
    // Guards the comparison below: with limits of zero before and after, it would pass without
    // proving anything.
    EXPECT_NE(minLimit, Vec2(0, 0));
    EXPECT_EQ(view->getBounceMinLimit(), minLimit);
}

TEST_F(DefaultLoaderTest, EmbeddedFilesTakeThePlaceOfTheirPlaceholder) {
    writeDocument(
        "inner.ccbi",
        document(node("CCSprite", {prop(PT::SpriteFrame, "displayFrame", sw::SpriteFrameRef{"", "Images/red.png"})})));
    // The embedded file supplies the sprite and the outer document supplies a tag for its
    // placeholder. The test needs both, to show that the two sets of properties meet on one node.
    auto* root = load<Node>(node("CCNode", {}, {embed("inner.ccbi", {prop(PT::Integer, "tag", 7)})}));
    ASSERT_NE(root, nullptr);
    // Exactly one child means that the placeholder is gone and does not stay beside or above the
    // loaded sprite.
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* sprite = dynamic_cast<engine::Sprite*>(root->getChildren().at(0));
    ASSERT_NE(sprite, nullptr);
    // The tag was set on the placeholder in the outer document, so it must be carried over to the
    // node that takes its place.
    EXPECT_EQ(sprite->getTag(), 7);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
}

TEST_F(DefaultLoaderTest, ImageMenuItems) {
    BoundNode* root = nullptr;
    // The item is loaded below a BoundNode because "onMenu" is aimed at the document root, and
    // without a root that knows this name the callback could not be resolved.
    auto* item = loadUnderBoundRoot<engine::MenuItemImage>(
        node("CCMenuItemImage",
             {
                 prop(PT::SpriteFrame, "normalSpriteFrame", sw::SpriteFrameRef{"", "Images/red.png"}),
                 prop(PT::SpriteFrame, "selectedSpriteFrame", sw::SpriteFrameRef{"", "Images/green.png"}),
                 prop(PT::SpriteFrame, "disabledSpriteFrame", sw::SpriteFrameRef{"", "Images/none.png"}),
                 prop(PT::MenuCallback, "block", sw::Callback{"onMenu", TT::DocumentRoot, 0}),
                 prop(PT::Bool, "isEnabled", true),
             }),
        &root);
    ASSERT_NE(item, nullptr);
    // The item takes its size from the normal image, 16 x 8, although the selected one is 12 x 12.
    EXPECT_EQ(item->getContentSize(), Size(16, 8));
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getSelectedImage()->getContentSize(), Size(12, 12));
    // A missing image leaves this state without a sprite, and the states that were found are
    // unaffected.
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->activate();
    // The handler has run by the time activate() returns, so the count can be read at once.
    EXPECT_EQ(root->menuCalls, 1);

    // Without a resolved handler the item has no callback; disabled it does
    // not run one either.
    item = loadUnderBoundRoot<engine::MenuItemImage>(
        node("CCMenuItemImage",
             {
                 prop(PT::MenuCallback, "block", sw::Callback{"unknown", TT::DocumentRoot, 0}),
                 prop(PT::Bool, "isEnabled", false),
             }),
        &root);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // Enabling the item first leaves the unresolved callback as the only reason for activate() to
    // do nothing. On a disabled item the count would stay at 0 even with a working handler.
    item->setEnabled(true);
    item->activate();
    // The second load has replaced root with the root of the new document, so its count starts at
    // 0 and the one call made earlier does not show here.
    EXPECT_EQ(root->menuCalls, 0);
}

TEST_F(DefaultLoaderTest, PushButtons) {
    BoundNode* root = nullptr;
    // Names that belong to a state end in "|" and a number, where 1 is normal, 2 highlighted and 3
    // disabled. The document gives different properties to different states, so a value stored
    // under the wrong state is found by one of the checks.
    auto* button = loadUnderBoundRoot<ControlButton>(
        node("CCControlButton",
             {
                 prop(PT::Bool, "zoomOnTouchDown", true),
                 prop(PT::String, "title|1", std::string("Play")),
                 prop(PT::String, "title|3", std::string("Off")),
                 prop(PT::String, "title|4", std::string("kept")),
                 prop(PT::FontName, "titleTTF|2", std::string("Serif")),
                 prop(PT::ScaledFloat, "titleTTFSize|1", sw::ScaledFloat{30, 0}),
                 prop(PT::Color, "titleColor|2", sw::Color3{255, 0, 0}),
                 prop(PT::SpriteFrame, "backgroundSpriteFrame|1", sw::SpriteFrameRef{"", "Images/green.png"}),
                 prop(PT::SpriteFrame, "backgroundSpriteFrame|2", sw::SpriteFrameRef{"", "Images/none.png"}),
                 prop(PT::Point, "labelAnchorPoint", sw::Vec2{0, 1}),
                 prop(PT::Size, "preferedSize", sw::TypedVec2{80, 40, 0}),
                 prop(PT::Bool, "selected", true),
                 prop(PT::ControlCallback, "ccControl", sw::Callback{"onControl", TT::DocumentRoot, 32}),
             }),
        &root);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_EQ(button->getTitleForState(Control::ControlState::NORMAL), "Play");
    // "|3" is the disabled state, 4.
    EXPECT_EQ(button->getTitleForState(Control::ControlState::DISABLED), "Off");
    EXPECT_EQ(button->getTitleTTFForState(Control::ControlState::HIGHLIGHTED), "Serif");
    EXPECT_EQ(button->getTitleTTFSizeForState(Control::ControlState::NORMAL), 30.0f);
    EXPECT_EQ(button->getTitleColorForState(Control::ControlState::HIGHLIGHTED), Color3B(255, 0, 0));
    ASSERT_NE(button->getBackgroundSpriteForState(Control::ControlState::NORMAL), nullptr);
    // 12 x 12 is the size of green.png; the missing image given for state 2 must not disturb the
    // normal state.
    EXPECT_EQ(button->getBackgroundSpriteForState(Control::ControlState::NORMAL)->getOriginalSize(), Size(12, 12));
    EXPECT_EQ(button->getLabelAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(button->getPreferredSize(), Size(80, 40));
    EXPECT_TRUE(button->isSelected());
    // A string property of any other name is the node's custom property.
    const engine::ValueMap& custom = library->findNodeLoader("CCControlButton")->getCustomProperties();
    // The number in a name is the file's own index and not the engine's state value. "title|4"
    // therefore names no state, even though the disabled state has the value 4, and as an unknown
    // string it is kept as a custom property. The ASSERT comes first because at() throws when the
    // key is missing.
    ASSERT_EQ(custom.count("title|4"), 1u);
    EXPECT_EQ(custom.at("title|4").asString(), "kept");

    // The callback was registered with the event value 32 only, so a touch down must not reach the
    // handler and the recorded event stays 0.
    button->sendControlEvents(ControlEvent::TOUCH_DOWN);
    EXPECT_EQ(root->lastControlEvent, 0u);
    button->sendControlEvents(ControlEvent::TOUCH_UP_INSIDE);
    // TOUCH_UP_INSIDE is the event with the value 32, the number stored in the document, and the
    // handler receives that same value.
    EXPECT_EQ(root->lastControlEvent, 32u);

    // The property is called "enabled" on a button but "isEnabled" on a menu item. Each loader
    // knows only its own spelling, as the table in the last test shows.
    button = loadUnderBoundRoot<ControlButton>(node("CCControlButton", {prop(PT::Bool, "enabled", false)}), &root);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    // Disabling must also move the button into the disabled state, since titles and backgrounds
    // are chosen by state.
    EXPECT_EQ(button->getState(), Control::ControlState::DISABLED);
}

TEST_F(DefaultLoaderTest, ParticleSystems) {
    // The texture is written here and not in SetUp, as no other test needs it. Its size of 4 x 4
    // differs from both shared images, so the check further down cannot pass with the wrong one.
    writeSolidPng(dir + "Images/dot.png", 4, 4, 0xFFFFFFFF);
    // The mode is the radial one, yet gravity, speed and the accelerations are set as well. They
    // must all read back, so the loader has to store the values of both modes whichever one is
    // chosen.
    auto* system = load<engine::ParticleSystemQuad>(
        node("CCParticleSystemQuad",
             {
                 prop(PT::Choice, "emitterMode", 1),
                 prop(PT::Point, "posVar", sw::Vec2{3, 4}),
                 prop(PT::Point, "gravity", sw::Vec2{0, -10}),
                 prop(PT::Float, "emissionRate", 25.0f),
                 prop(PT::Float, "duration", 2.5f),
                 prop(PT::Integer, "totalParticles", 300),
                 prop(PT::FloatVariance, "life", sw::FloatVariance{1, 0.5f}),
                 prop(PT::FloatVariance, "startSize", sw::FloatVariance{10, 1}),
                 prop(PT::FloatVariance, "endSize", sw::FloatVariance{20, 2}),
                 prop(PT::FloatVariance, "startSpin", sw::FloatVariance{30, 3}),
                 prop(PT::FloatVariance, "endSpin", sw::FloatVariance{40, 4}),
                 prop(PT::FloatVariance, "angle", sw::FloatVariance{90, 5}),
                 prop(PT::FloatVariance, "speed", sw::FloatVariance{60, 6}),
                 prop(PT::FloatVariance, "tangentialAccel", sw::FloatVariance{7, 0.7f}),
                 prop(PT::FloatVariance, "radialAccel", sw::FloatVariance{8, 0.8f}),
                 prop(PT::FloatVariance, "startRadius", sw::FloatVariance{50, 9}),
                 prop(PT::FloatVariance, "endRadius", sw::FloatVariance{5, 0.5f}),
                 prop(PT::FloatVariance, "rotatePerSecond", sw::FloatVariance{180, 18}),
                 prop(PT::ColorVariance, "startColor", sw::ColorVariance{{1, 0.5f, 0, 1}, {0, 0, 0.25f, 0}}),
                 prop(PT::ColorVariance, "endColor", sw::ColorVariance{{0, 0, 1, 0}, {0.5f, 0, 0, 0}}),
                 prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}),
                 prop(PT::Texture, "texture", std::string("Images/dot.png")),
             }));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getEmitterMode(), engine::ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(system->getPosVar(), Vec2(3, 4));
    EXPECT_EQ(system->getGravity(), Vec2(0, -10));
    EXPECT_EQ(system->getEmissionRate(), 25.0f);
    EXPECT_EQ(system->getDuration(), 2.5f);
    EXPECT_EQ(system->getTotalParticles(), 300);
    // Each base value is followed by its variance, and the two always differ, so a loader that
    // swapped them would fail. Exact comparison works even for 0.7f, because the same float is
    // written, read and returned without any arithmetic.
    const std::pair<float, float> expected[] = {
        {system->getLife(), 1},
        {system->getLifeVar(), 0.5f},
        {system->getStartSize(), 10},
        {system->getStartSizeVar(), 1},
        {system->getEndSize(), 20},
        {system->getEndSizeVar(), 2},
        {system->getStartSpin(), 30},
        {system->getStartSpinVar(), 3},
        {system->getEndSpin(), 40},
        {system->getEndSpinVar(), 4},
        {system->getAngle(), 90},
        {system->getAngleVar(), 5},
        {system->getSpeed(), 60},
        {system->getSpeedVar(), 6},
        {system->getTangentialAccel(), 7},
        {system->getTangentialAccelVar(), 0.7f},
        {system->getRadialAccel(), 8},
        {system->getRadialAccelVar(), 0.8f},
        {system->getStartRadius(), 50},
        {system->getStartRadiusVar(), 9},
        {system->getEndRadius(), 5},
        {system->getEndRadiusVar(), 0.5f},
        {system->getRotatePerSecond(), 180},
        {system->getRotatePerSecondVar(), 18},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The index leads back to the row: even ones are base values and odd ones their variances.
        // "value 14" is the tangential acceleration, for example, and "value 15" its variance.
        EXPECT_EQ(expected[i].first, expected[i].second) << "value " << i;
    }
    // Each colour property carries two colours of four floats, the base first and then the
    // variance. They are compared one by one to catch a swap between the two, or between start and
    // end.
    EXPECT_EQ(system->getStartColor(), Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(system->getStartColorVar(), Color4F(0, 0, 0.25f, 0));
    EXPECT_EQ(system->getEndColor(), Color4F(0, 0, 1, 0));
    EXPECT_EQ(system->getEndColorVar(), Color4F(0.5f, 0, 0, 0));
    // A texture switches the emitter to additive blending, over the file's
    // own blend function.
    ASSERT_NE(system->getTexture(), nullptr);
    // 4 x 4 shows that the texture is the one from dot.png.
    EXPECT_EQ(system->getTexture()->getContentSize(), Size(4, 4));
    EXPECT_TRUE(system->isBlendAdditive());

    // The same blend function again, but with a texture that cannot be found. The switch to
    // additive blending belongs to a texture that was really loaded, so here the file's own choice
    // must survive.
    system = load<engine::ParticleSystemQuad>(node(
        "CCParticleSystemQuad", {
                                    prop(PT::BlendFunc, "blendFunc", sw::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}),
                                    prop(PT::Texture, "texture", std::string("Images/none.png")),
                                }));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->isBlendAdditive());
    // GL_ONE, GL_ONE_MINUS_SRC_ALPHA is the premultiplied blend mode, exactly as the document gave
    // it.
    EXPECT_EQ(system->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
}

// Names a loader chain does not know: Integer, Float, Bool and String ones
// become custom properties; the others are logged. A name another loader
// knows is no help.
TEST_F(DefaultLoaderTest, NamesALoaderDoesNotKnowGoToItsBase) {
    // One property on one class, with what should become of it. In every row exactly one of the
    // two flags is true: an unknown name is either logged or kept as a custom property.
    struct Case {
        const char* className;
        sw::Property property;
        bool logs;
        bool custom;
    };
    // The type decides, not the value: "spin" holds a single number but is of type Degrees, so it
    // is logged, while the Float "inset" is kept. For buttons, a state name with no number, with 0
    // or with 12 counts as unknown. Some rows pair a class with a name that belongs to a related
    // one, such as "color" on a gradient layer, which has only start and end colours.
    const Case cases[] = {
        {"CCLayer", prop(PT::Color, "color", sw::Color3{1, 1, 1}), true, false},
        {"CCLayer", prop(PT::Bool, "isLocked", true), false, true},
        {"CCLayerColor", prop(PT::Point, "vector", sw::Vec2{1, 0}), true, false},
        {"CCLayerGradient", prop(PT::Color, "color", sw::Color3{1, 1, 1}), true, false},
        {"CCLayerGradient", prop(PT::Byte, "opacity", std::uint8_t{1}), true, false},
        {"CCMenu", prop(PT::Color, "color", sw::Color3{1, 1, 1}), true, false},
        {"CCSprite", prop(PT::SpriteFrame, "normalSpriteFrame", sw::SpriteFrameRef{"", "Images/red.png"}), true, false},
        {"CCSprite", prop(PT::Degrees, "spin", 1.0f), true, false},
        {"CCLabelBMFont", prop(PT::FontName, "fontName", std::string("Sans")), true, false},
        {"CCLabelTTF", prop(PT::FontFile, "fntFile", std::string("a.fnt")), true, false},
        {"CCLabelTTF", prop(PT::Choice, "direction", 1), true, false},
        {"CCScale9Sprite", prop(PT::Float, "inset", 3.0f), false, true},
        {"CCScale9Sprite", prop(PT::Size, "dimensions", sw::TypedVec2{1, 1, 0}), true, false},
        {"CCScrollView", prop(PT::SubFile, "ccbFile", std::string("none.ccbi")), true, false},
        {"CCScrollView", prop(PT::Float, "speed", 2.0f), false, true},
        {"CCBFile", prop(PT::SubFile, "container", std::string("none.ccbi")), true, false},
        {"CCMenuItemImage", prop(PT::Bool, "enabled", true), false, true},
        {"CCMenuItemImage", prop(PT::ControlCallback, "ccControl", sw::Callback{"x", TT::None, 1}), true, false},
        {"CCControlButton", prop(PT::FontName, "titleTTF|0", std::string("Sans")), true, false},
        {"CCControlButton", prop(PT::ScaledFloat, "titleTTFSize", sw::ScaledFloat{1, 0}), true, false},
        {"CCControlButton", prop(PT::Color, "titleColor|12", sw::Color3{1, 1, 1}), true, false},
        {"CCControlButton", prop(PT::SpriteFrame, "backgroundSpriteFrame", sw::SpriteFrameRef{"", ""}), true, false},
        {"CCControlButton", prop(PT::Bool, "isEnabled", true), false, true},
        {"CCControlButton", prop(PT::MenuCallback, "block", sw::Callback{"x", TT::None, 0}), true, false},
        {"CCParticleSystemQuad", prop(PT::Integer, "maxParticles", 5), false, true},
        {"CCParticleSystemQuad", prop(PT::FloatVariance, "size", sw::FloatVariance{1, 1}), true, false},
        {"CCParticleSystemQuad", prop(PT::ColorVariance, "color", sw::ColorVariance{}), true, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.className) + " " + c.property.name;
        // The document holds nothing but the one property, so whatever is logged or kept can be
        // traced to it.
        writeDocument("names.ccbi", document(node(c.className, {c.property})));
        LogCapture log;
        // An unknown property must not make the read fail, even when it names a file that does not
        // exist, such as "none.ccbi". If it does, the test stops here, since the checks below
        // would say nothing about the property.
        ASSERT_NE(read("names"), nullptr) << what;
        // The message is matched with its quotes and the full name, so a complaint about another
        // property, or some other log line, does not count.
        EXPECT_EQ(log.contains("Unexpected property: '" + c.property.name + "'!"), c.logs) << what;
        // The lookup uses the name exactly as written, with any "|" and number. For "inset" the
        // count must be 1 and nothing may be logged; for "titleTTF|0" it must be 0, with the log
        // line present.
        EXPECT_EQ(library->findNodeLoader(c.className)->getCustomProperties().count(c.property.name),
                  c.custom ? 1u : 0u)
            << what;
    }
}

}  // namespace
