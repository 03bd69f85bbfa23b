// Linear and relative placement of child widgets, checked against positions
// worked out by hand from the placement rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/widgets/LayoutManager.h"
#include "engine/widgets/Widget.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A container that is only what a manager needs.
class Box : public LayoutProtocol {
public:
    explicit Box(Size area) : _area(area) {
        _node = Node::create();
        _node->retain();
    }
    ~Box() override { _node->release(); }

    LayoutManager* createLayoutManager() override { return nullptr; }
    Size getLayoutAreaSize() const override { return _area; }
    const Vector<Node*>& getLayoutChildren() const override { return _node->getChildren(); }
    void applyLayout() override {}

    Widget* add(Size size, LayoutParameter* parameter, Vec2 anchor = Vec2(0.5f, 0.5f)) {
        Widget* widget = Widget::create();
        widget->setContentSize(size);
        widget->setAnchorPoint(anchor);
        widget->setLayoutParameter(parameter);
        _node->addChild(widget);
        return widget;
    }
    Node* node() { return _node; }

private:
    Size _area;
    Node* _node;
};

LinearLayoutParameter* linear(int gravity, Margin margin = {}) {
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

RelativeLayoutParameter* relative(int align, const std::string& name = "", const std::string& toName = "",
                                  Margin margin = {}) {
    auto* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToName(toName);
    parameter->setMargin(margin);
    return parameter;
}

class LayoutManagerTest : public ::testing::Test {
protected:
    void TearDown() override { ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutManagerTest, VerticalStacksFromTheTopWithGravityAndMargins) {
    Box box(Size(200, 300));
    Widget* a = box.add(Size(40, 20), linear(LinearLayoutParameter::NONE, Margin(5, 10, 0, 4)));
    Widget* b = box.add(Size(60, 30), linear(LinearLayoutParameter::RIGHT));
    Widget* c = box.add(Size(50, 10), linear(LinearLayoutParameter::CENTER_HORIZONTAL), Vec2(0, 0));
    Node* plain = Node::create();  // not a widget: ignored
    box.node()->addChild(plain);
    Widget* unparametered = box.add(Size(10, 10), nullptr);
    unparametered->setPosition(Vec2(7, 7));
    Widget* d = box.add(Size(10, 10), linear(LinearLayoutParameter::NONE));

    LinearVerticalLayoutManager::create()->applyLayout(&box);

    // a: x = 0.5*40 + 5, y = 300 - 0.5*20 - 10; its bottom edge 270, boundary 266.
    EXPECT_EQ(a->getPosition(), Vec2(25, 280));
    // b: right, x = 200 - 0.5*60 = 170, y = 266 - 15 = 251; boundary 236.
    EXPECT_EQ(b->getPosition(), Vec2(170, 251));
    // c: centred with anchor 0, x = 100 - 50*0.5 = 75, y = 236 - 10 = 226.
    EXPECT_EQ(c->getPosition(), Vec2(75, 226));
    // A widget without a linear parameter neither moves nor moves the boundary.
    EXPECT_EQ(unparametered->getPosition(), Vec2(7, 7));
    EXPECT_EQ(d->getPosition(), Vec2(5, 221));
}

TEST_F(LayoutManagerTest, HorizontalRunsFromTheLeftWithGravityAndMargins) {
    Box box(Size(300, 100));
    Widget* a = box.add(Size(40, 20), linear(LinearLayoutParameter::NONE, Margin(5, 10, 3, 0)));
    Widget* b = box.add(Size(60, 30), linear(LinearLayoutParameter::BOTTOM));
    Widget* c = box.add(Size(20, 40), linear(LinearLayoutParameter::CENTER_VERTICAL));

    LinearHorizontalLayoutManager::create()->applyLayout(&box);

    // a: x = 0 + 20 + 5, y = 100 - 10 - 10 (top gravity); right edge 45, boundary 48.
    EXPECT_EQ(a->getPosition(), Vec2(25, 80));
    // b: x = 48 + 30, bottom y = 15; boundary 108.
    EXPECT_EQ(b->getPosition(), Vec2(78, 15));
    // c: x = 108 + 10, centred y = 50.
    EXPECT_EQ(c->getPosition(), Vec2(118, 50));
}

struct RelativeCase {
    int align;
    Vec2 expected;
};

// Area 200 x 100; a sibling of 40 x 20 placed centred at (100, 50), so its
// edges are L 80, R 120, B 40, T 60. The placed widget is 10 x 6 with anchor
// (0.5, 0.5) and margins left 1, top 2, right 3, bottom 4.
TEST_F(LayoutManagerTest, RelativeAlignmentTableWithMargins) {
    const RelativeCase cases[] = {
        {0, {5 + 1, 97 - 2}},
        {1, {5 + 1, 97 - 2}},
        {2, {100, 97 - 2}},
        {3, {195 - 3, 97 - 2}},
        {4, {5 + 1, 50}},
        {5, {100, 50}},
        {6, {195 - 3, 50}},
        {7, {5 + 1, 3 + 4}},
        {8, {100, 3 + 4}},
        {9, {195 - 3, 3 + 4}},
        {10, {85 + 1, 63 + 4}},
        {11, {100, 63 + 4}},
        {12, {115 - 3, 63 + 4}},
        {13, {75 - 3, 57 - 2}},
        {14, {75 - 3, 50}},
        {15, {75 - 3, 43 + 4}},
        {16, {125 + 1, 57 - 2}},
        {17, {125 + 1, 50}},
        {18, {125 + 1, 43 + 4}},
        {19, {85 + 1, 37 - 2}},
        {20, {100, 37 - 2}},
        {21, {115 - 3, 37 - 2}},
        {22, {0, 0}},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE("align " + std::to_string(c.align));
        Box box(Size(200, 100));
        box.add(Size(40, 20), relative(5, "anchor"));
        Widget* placed = box.add(Size(10, 6), relative(c.align, "", "anchor", Margin(1, 2, 3, 4)));
        RelativeLayoutManager::create()->applyLayout(&box);
        EXPECT_FLOAT_EQ(placed->getPositionX(), c.expected.x);
        EXPECT_FLOAT_EQ(placed->getPositionY(), c.expected.y);
    }
}

TEST_F(LayoutManagerTest, RelativeChainInReverseOrderIsPlacedOverSeveralPasses) {
    Box box(Size(200, 100));
    // c is right of b, b right of a, a in the top-left corner: listed backwards.
    Widget* c = box.add(Size(10, 10), relative(18, "c", "b"));
    Widget* b = box.add(Size(10, 10), relative(18, "b", "a"));
    Widget* a = box.add(Size(10, 10), relative(1, "a"));
    RelativeLayoutManager::create()->applyLayout(&box);
    EXPECT_EQ(a->getPosition(), Vec2(5, 95));
    EXPECT_EQ(b->getPosition(), Vec2(15, 95));
    EXPECT_EQ(c->getPosition(), Vec2(25, 95));
    for (Widget* w : {a, b, c}) {
        EXPECT_TRUE(static_cast<RelativeLayoutParameter*>(w->getLayoutParameter())->isPlaced());
    }
}

TEST_F(LayoutManagerTest, RelativeCycleUnknownSiblingDuplicatesAndMissingParameters) {
    Box box(Size(200, 100));
    Widget* x = box.add(Size(10, 10), relative(18, "x", "y"));
    Widget* y = box.add(Size(10, 10), relative(18, "y", "x"));
    x->setPosition(Vec2(-1, -1));
    y->setPosition(Vec2(-2, -2));
    Widget* lost = box.add(Size(10, 10), relative(18, "", "nobody", Margin(1, 2, 3, 4)));
    Widget* first = box.add(Size(20, 20), relative(9, "twin"));
    box.add(Size(20, 20), relative(7, "twin"));
    Widget* follower = box.add(Size(10, 10), relative(10, "", "twin"));
    // A widget with only a linear parameter is skipped by the relative pass,
    // and must not see the sibling found for the widget before it.
    Widget* linearOnly = box.add(Size(10, 10), linear(0));
    linearOnly->setPosition(Vec2(3, 3));

    RelativeLayoutManager::create()->applyLayout(&box);

    // The cycle never resolves: neither widget moves.
    EXPECT_EQ(x->getPosition(), Vec2(-1, -1));
    EXPECT_EQ(y->getPosition(), Vec2(-2, -2));
    // No such sibling: (0, 0) plus the margins of alignment 18.
    EXPECT_EQ(lost->getPosition(), Vec2(1, 4));
    // The first "twin" in child order (bottom-right, 180..200 x 0..20) wins.
    EXPECT_EQ(first->getPosition(), Vec2(190, 10));
    EXPECT_EQ(follower->getPosition(), Vec2(185, 25));
    EXPECT_EQ(linearOnly->getPosition(), Vec2(3, 3));
}

TEST_F(LayoutManagerTest, ParametersCloneTheirOwnKindOnly) {
    auto* model = relative(12, "me", "you", Margin(1, 2, 3, 4));
    model->setPlaced(true);
    auto* copy = static_cast<RelativeLayoutParameter*>(model->clone());
    EXPECT_EQ(copy->getAlign(), 12);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToName(), "you");
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_FALSE(copy->isPlaced());

    // A linear parameter copying from a relative one takes the margin only.
    auto* line = linear(3);
    line->copyOwnProperties(model);
    EXPECT_EQ(line->getGravity(), 3);
    EXPECT_EQ(line->getMargin(), Margin(1, 2, 3, 4));
}

}  // namespace
