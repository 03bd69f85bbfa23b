// The layout container on a small headless stage: lazy layout by type,
// stencil and scissor clipping read back from drawn frames, the clipping
// rectangle after re-parenting, backgrounds, and focus between children.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "WidgetStage.h"
#include "engine/core/ObjectFactory.h"
#include "engine/render/GL.h"
#include "engine/scene/LayerColor.h"
#include "engine/widgets/Layout.h"
#include "render/render_fixtures.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A pixel to check: x and y are stage coordinates counted from the lower left corner, rgba is the
// expected colour as 0xRRGGBBAA (0xFF0000FF is opaque red), and what names the spot in a failure
// message.
struct Spot {
    int x, y;
    std::uint32_t rgba;
    const char* what;
};

class LayoutTest : public widgettest::WidgetStage {
protected:
    // Adds a clipping layout to parent, with rect.origin read in the parent's coordinates as the
    // lower left corner. A box at (70, 70) inside one at (50, 50) therefore starts at (120, 120)
    // on the stage.
    Layout* box(Rect rect, Layout::ClippingType clipping, Node* parent) {
        Layout* layout = Layout::create();
        layout->setContentSize(rect.size);
        layout->setPosition(rect.origin);
        layout->setClippingType(clipping);
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        return layout;
    }

    static LayerColor* square(Color4B colour, Rect rect) {
        LayerColor* layer = LayerColor::create(colour, rect.size.width, rect.size.height);
        layer->setPosition(rect.origin);
        return layer;
    }

    // Reads back the frame drawn by the last step, so a test must step the stage before it calls
    // this. The picture is written before the checks, which leaves an image to look at when a spot
    // fails.
    void expectSpots(const char* png, std::initializer_list<Spot> spots) {
        const testing_support::Pixels frame = testing_support::readPixels(0, 0, kWidth, kHeight);
        testing_support::writePng(png, frame);
        for (const Spot& s : spots) {
            // Spots count y upwards while the rows of the frame count downwards, so y is flipped:
            // a spot at y 0 is read from row kHeight - 1. A wrong colour does not stop the loop,
            // and the remaining spots are still reported.
            const std::uint32_t actual = frame.at(s.x, kHeight - 1 - s.y);
            EXPECT_TRUE(render_test::near(actual, s.rgba))
                << s.what << " at " << s.x << "," << s.y << ": " << render_test::hex(actual);
        }
    }
};

TEST_F(LayoutTest, ChildrenAreLaidOutOnceAtTheNextVisitByType) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    EXPECT_EQ(layout->createLayoutManager(), nullptr);  // absolute: no manager
    scene->addChild(layout);
    Widget* a = Widget::create();
    a->setContentSize(Size(20, 10));
    layout->addChild(a);
    EXPECT_EQ(a->getLayoutParameter(), nullptr);

    layout->setLayoutType(Layout::Type::VERTICAL);
    // Changing the type gives children that are already there a matching parameter at once,
    // without waiting for a visit. The child added below gets its parameter from addChild instead.
    ASSERT_NE(dynamic_cast<LinearLayoutParameter*>(a->getLayoutParameter()), nullptr);
    Widget* b = Widget::create();
    b->setContentSize(Size(20, 10));
    layout->addChild(b);
    ASSERT_NE(dynamic_cast<LinearLayoutParameter*>(b->getLayoutParameter()), nullptr);
    EXPECT_TRUE(layout->isLayoutDirty());
    // The visit during this step runs the vertical manager and clears the dirty flag. Until then
    // the children have parameters but have not been placed.
    stepper.step();
    EXPECT_FALSE(layout->isLayoutDirty());
    // Both widgets are 20 x 10 and anchored at their centre. For a, x is 0.5 * 20 = 10 and y is
    // 100 - 5 = 95, which puts its bottom edge at 90; b hangs from there, so y is 90 - 5 = 85.
    EXPECT_EQ(a->getPosition(), Vec2(10, 95));
    EXPECT_EQ(b->getPosition(), Vec2(10, 85));

    // A relative type swaps every child's parameter for a relative one.
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(a->getLayoutParameter()), nullptr);
    EXPECT_TRUE(layout->isLayoutDirty());
}

TEST_F(LayoutTest, StencilNodeExistsOnlyWhileStencilClippingIsOn) {
    Layout* layout = Layout::create();
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    // Clipping is enabled here, but the scissor type needs no stencil node. The node depends on
    // both settings: changing the type while clipping is on creates it, and turning clipping off
    // drops it although the type is still STENCIL.
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
}

// Outer stencil box 50..150, inner stencil box at 120..220 inside it: the
// green square under the inner box shows only where both boxes overlap.
TEST_F(LayoutTest, NestedStencilClippingDrawsOnlyInsideEveryEnclosingBox) {
    Layout* outer = box(Rect(50, 50, 100, 100), Layout::ClippingType::STENCIL, scene);
    // The red square covers 0..300 on the stage, far more than the outer box. The spots at (40,
    // 100) and (200, 60) lie on it, so they are black through clipping and not for lack of
    // anything to draw.
    outer->addChild(square(Color4B(255, 0, 0, 255), Rect(-50, -50, 300, 300)));
    Layout* inner = box(Rect(70, 70, 100, 100), Layout::ClippingType::STENCIL, outer);
    inner->addChild(square(Color4B(0, 255, 0, 255), Rect(0, 0, 100, 100)));
    stepper.step();
    expectSpots("layout_stencil_nested.png", {
                                                 {60, 60, 0xFF0000FF, "outer box"},
                                                 {135, 135, 0x00FF00FF, "both boxes"},
                                                 {160, 160, 0x000000FF, "inner box only"},
                                                 {40, 100, 0x000000FF, "outside the outer box"},
                                                 {200, 60, 0x000000FF, "outer content outside its box"},
                                             });
    // The layer counter is shared by all layouts. After the frame it must be back at -1, the value
    // with no stencil clip open, and the stencil test must be off, or later drawing would be
    // clipped too.
    EXPECT_EQ(Layout::currentStencilLayer(), -1);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
}

// Frames clear the stencil only after depth was written, so clipping must
// not lean on a cleared stencil: the nested boxes clip alike in a frame
// after one without clipping and in one after clipping elsewhere, with the
// inner box moved so that bits left from the frame before would show.
TEST_F(LayoutTest, StencilClippingHoldsInFramesThatClearOnlyTheColour) {
    scene->addChild(square(Color4B(0, 0, 255, 255), Rect(0, 0, 10, 10)));
    // These frames draw the blue square without any clipping, so the first pass of the loop below
    // clips right after a frame that never used the stencil for a layout.
    stepper.step(2);
    Layout* outer = box(Rect(50, 50, 100, 100), Layout::ClippingType::STENCIL, scene);
    outer->addChild(square(Color4B(255, 0, 0, 255), Rect(-50, -50, 300, 300)));
    Layout* inner = box(Rect(70, 70, 100, 100), Layout::ClippingType::STENCIL, outer);
    // Larger than the screen wherever the box goes: only the clipping
    // decides where green shows.
    inner->addChild(square(Color4B(0, 255, 0, 255), Rect(-300, -300, 900, 900)));
    // The outer box starts at 50, so the inner one covers 120..220 in the first pass and 10..110
    // in the second. The second pass follows a frame that clipped at the first place, whose
    // leftover stencil bits would turn (135, 135) green.
    for (const Vec2 innerAt : {Vec2(70, 70), Vec2(-40, -40)}) {
        SCOPED_TRACE(innerAt.x);
        inner->setPosition(innerAt);
        // The log covers this one frame, so the count below is the number of clears per frame.
        testing_support::GLCallLog::start();
        stepper.step();
        testing_support::GLCallLog::stop();
        // This guards the premise of the test: one clear, and of the colour buffer alone. If a
        // frame also cleared the stencil, the spots below would pass without proving that clipping
        // copes with old stencil contents.
        EXPECT_EQ(testing_support::GLCallLog::count("glClear"), 1);
        for (const testing_support::GLCall& call : testing_support::GLCallLog::calls()) {
            if (call.name == "glClear") {
                EXPECT_EQ(call.args.at(0), GL_COLOR_BUFFER_BIT);
            }
        }
        // The inner box covers 120..220 first, then 10..110 (screen).
        const bool first = innerAt.x > 0;
        // (135, 135) lies in the outer box and in the first inner box, so it is green and then
        // red; (60, 60) lies in the second inner box and goes the other way. (160, 160) and (30,
        // 30) are each inside one inner box but outside the outer one, so they stay black in both
        // passes.
        expectSpots("layout_stencil_colour_only.png",
                    {
                        {135, 135, first ? 0x00FF00FFu : 0xFF0000FFu, "the first inner box"},
                        {60, 60, first ? 0xFF0000FFu : 0x00FF00FFu, "the second inner box"},
                        {160, 160, 0x000000FF, "inside an inner box only"},
                        {30, 30, 0x000000FF, "outside the outer box"},
                        {5, 5, 0x0000FFFF, "the square drawn without clipping"},
                    });
    }
    EXPECT_EQ(Layout::currentStencilLayer(), -1);
}

// With stencil clipping the background layers (protected, z -2 and -1) are
// drawn after children of negative z and before the others.
TEST_F(LayoutTest, StencilVisitDrawsNegativeChildrenBeforeTheBackground) {
    Layout* layout = box(Rect(0, 0, 100, 100), Layout::ClippingType::STENCIL, scene);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(0, 0, 255));
    // Red fills the lower left quarter at z -5, below the background's z of -2 and -1, so blue
    // covers it completely. Green fills the upper right quarter at z 1 and stays visible.
    layout->addChild(square(Color4B(255, 0, 0, 255), Rect(0, 0, 50, 50)), -5);
    layout->addChild(square(Color4B(0, 255, 0, 255), Rect(50, 50, 50, 50)), 1);
    stepper.step();
    expectSpots("layout_background.png", {
                                             {25, 25, 0x0000FFFF, "background over a negative child"},
                                             {75, 75, 0x00FF00FF, "child over the background"},
                                             {75, 25, 0x0000FFFF, "background"},
                                         });
}

// Outer scissor box 50..150 holds an inner scissor box at 120..220, then a
// blue square drawn after it, partly outside the outer box: the outer clip
// is back in force for it.
TEST_F(LayoutTest, NestedScissorTrimsToTheOuterBoxAndRestoresIt) {
    Layout* outer = box(Rect(50, 50, 100, 100), Layout::ClippingType::SCISSOR, scene);
    outer->addChild(square(Color4B(255, 0, 0, 255), Rect(0, 0, 100, 100)));
    Layout* inner = box(Rect(70, 70, 100, 100), Layout::ClippingType::SCISSOR, outer);
    inner->addChild(square(Color4B(0, 255, 0, 255), Rect(0, 0, 100, 100)));
    // On the stage this square spans x 140..180 and y 50..60, and z 5 makes it draw after the
    // inner box. It shows at x 145 and is cut at x 170, because the outer box ends at 150. Had the
    // inner rectangle stayed in force, starting at y 120, the square would be missing altogether.
    outer->addChild(square(Color4B(0, 0, 255, 255), Rect(90, 0, 40, 10)), 5);
    stepper.step();
    EXPECT_EQ(inner->getClippingParent(), outer);
    // The inner box 120..220 cut by the outer box 50..150 leaves 120..150 on both axes, hence a
    // size of 30 x 30.
    EXPECT_EQ(inner->computeClippingRect(), Rect(120, 120, 30, 30));
    expectSpots("layout_scissor_nested.png", {
                                                 {60, 60, 0xFF0000FF, "outer box"},
                                                 {135, 135, 0x00FF00FF, "both boxes"},
                                                 {160, 160, 0x000000FF, "inner box outside the outer"},
                                                 {145, 55, 0x0000FFFF, "later child inside the outer box"},
                                                 {170, 55, 0x000000FF, "later child outside the outer box"},
                                             });
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(LayoutTest, ClippingParentIsLookedUpAgainAfterReparenting) {
    Layout* first = box(Rect(0, 0, 100, 100), Layout::ClippingType::SCISSOR, scene);
    Layout* inner = box(Rect(50, 50, 100, 100), Layout::ClippingType::SCISSOR, first);
    // Computing the rectangle is what looks up the clipping parent, so it must run before
    // getClippingParent is asked, here and again after the move.
    inner->computeClippingRect();
    EXPECT_EQ(inner->getClippingParent(), first);

    // The extra reference keeps inner alive between leaving the first parent and joining the
    // second. It is given back once plain holds the child.
    inner->retain();
    inner->removeFromParent();
    Layout* plain = Layout::create();
    plain->setContentSize(Size(300, 300));
    scene->addChild(plain);
    plain->addChild(inner);
    inner->release();
    inner->computeClippingRect();
    EXPECT_EQ(inner->getClippingParent(), nullptr);
    // The new parent does not clip, so the whole box remains. With the old parent still
    // remembered, the result would be cut at 100 to Rect(50, 50, 50, 50).
    EXPECT_EQ(inner->computeClippingRect(), Rect(50, 50, 100, 100));
}

TEST_F(LayoutTest, TouchOutsideAClippingLayoutIsNotClaimed) {
    Layout* layout = box(Rect(0, 0, 100, 100), Layout::ClippingType::SCISSOR, scene);
    Widget* wide = Widget::create();
    wide->setAnchorPoint(Vec2::ZERO);
    // The widget spans x 0..200 but the layout clips at 100. The tap at x 150 is on the widget and
    // yet outside the clip, so it must not begin a touch; the tap at x 50 is inside both.
    wide->setContentSize(Size(200, 50));
    wide->setTouchEnabled(true);
    int began = 0;
    wide->addTouchEventListener(
        [&began](Ref*, Widget::TouchEventType type) { began += type == Widget::TouchEventType::BEGAN; });
    layout->addChild(wide);
    tap(150, 20);
    EXPECT_EQ(began, 0);
    tap(50, 20);
    EXPECT_EQ(began, 1);
}

TEST_F(LayoutTest, HorizontalLoopFocusWrapsFromTheLastChildToTheFirst) {
    Layout* row = Layout::create();
    row->setLayoutType(Layout::Type::HORIZONTAL);
    row->setContentSize(Size(300, 50));
    row->setLoopFocus(true);
    scene->addChild(row);
    Widget* cells[3];
    for (Widget*& cell : cells) {
        cell = Widget::create();
        cell->setContentSize(Size(50, 50));
        row->addChild(cell);
    }
    stepper.step();
    // Focus starts on the last cell with no widget losing it, which is why the first argument is
    // null.
    cells[2]->moveFocus(nullptr, cells[2]);
    ASSERT_TRUE(cells[2]->isFocused());
    // findNextFocus does more than search: it also moves the focus, as the two checks below show.
    // The later calls depend on this, since each one starts from the cell that the call before it
    // left focused.
    EXPECT_EQ(row->findNextFocus(Widget::FocusDirection::RIGHT, cells[2]), cells[0]);
    EXPECT_TRUE(cells[0]->isFocused());
    EXPECT_FALSE(cells[2]->isFocused());
    EXPECT_EQ(row->findNextFocus(Widget::FocusDirection::LEFT, cells[0]), cells[2]);

    // Without looping, the last child keeps the focus at the row's edge.
    row->setLoopFocus(false);
    EXPECT_EQ(row->findNextFocus(Widget::FocusDirection::RIGHT, cells[2]), cells[2]);
}

// A layout whose only child is an empty layout hands focus down, gets it
// back, and hands it down again: the search gives up with a log line.
TEST_F(LayoutTest, FocusSearchThatBouncesBetweenLayoutsEnds) {
    Layout* outer = Layout::create();
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    scene->addChild(outer);
    outer->addChild(Layout::create());
    outer->setFocused(true);
    // Standard error is captured around the search alone, so the text checked below can come from
    // nothing else in the test. GetCapturedStderr also ends the capture.
    testing::internal::CaptureStderr();
    Widget* next = outer->findNextFocus(Widget::FocusDirection::RIGHT, outer);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Giving up still has to hand back a widget, so callers get a usable result even when no child
    // can take the focus.
    EXPECT_NE(next, nullptr);
    EXPECT_NE(logged.find("focus search"), std::string::npos);
}

TEST_F(LayoutTest, RegisteredByClassNameAndClonedWithItsSettings) {
    const ObjectFactory::TypeInfo* type = ObjectFactory::getInstance()->findType("Layout");
    ASSERT_NE(type, nullptr);
    // The registered function returns a plain Ref, so the cast is what proves that the name leads
    // to a Layout.
    Ref* made = type->_fun();
    ASSERT_NE(dynamic_cast<Layout*>(made), nullptr);

    Layout* model = Layout::create();
    model->setLayoutType(Layout::Type::RELATIVE);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setLoopFocus(true);
    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::RELATIVE);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    // The clone rebuilds the background for its type: GRADIENT has a gradient layer and no plain
    // colour layer.
    EXPECT_NE(copy->getGradientLayer(), nullptr);
    EXPECT_EQ(copy->getColorLayer(), nullptr);
    EXPECT_TRUE(copy->isLoopFocus());
}

}  // namespace
