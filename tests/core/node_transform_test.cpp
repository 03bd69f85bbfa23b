// Node geometry: defaults, setters and what they mark, the node-to-parent
// matrix, conversions, the colour and opacity cascade, normalized positions
// and the physics-body hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/GLProgramState.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/PhysicsBody.h"
#include "engine/scene/ProtectedNode.h"
#include "node_test_nodes.h"

using namespace engine;

namespace {

// Shows the transform flags that tests need to see.
class ProbeNode : public Node {
public:
    // Replaces Node::create for this class so that tests get a ProbeNode pointer. The node is
    // autoreleased, so a test that needs it past the pool has to retain it or give it to a parent.
    static ProbeNode* create() {
        auto* node = new ProbeNode();
        node->autorelease();
        return node;
    }
    bool transformDirty() const { return _transformDirty; }
    bool transformUpdated() const { return _transformUpdated; }
    bool inverseDirty() const { return _inverseDirty; }
    // Asking for both matrices makes the node rebuild them, which clears the transform and inverse
    // dirty flags. The getters do not serve the updated flag here, so it is reset by hand. After
    // this call a flag that is up was put there by whatever the test did next.
    void clearFlags() {
        getNodeToParentTransform();
        getParentToNodeTransform();
        _transformUpdated = false;
    }
    // Goes up by one for each updateColor call. Adding a node to a parent that cascades both
    // colour and opacity is expected to cost two.
    int colorUpdates = 0;

protected:
    // Counts without calling the base class. The displayed colour and opacity that the tests read
    // must therefore be worked out outside this hook.
    void updateColor() override { ++colorUpdates; }
};

// Shared by all tests below. Nodes made with create() are not released by hand in the tests; they
// rely on the pool member, which lives for one test because gtest builds a new fixture each time.
class NodeTransformTest : public ::testing::Test {
protected:
    ReleasePool pool;
};

// Absolute tolerance for matrix entries and converted points. Float sines and cosines do not give
// exact zeros at 90 degrees, so those results cannot be compared with ==.
constexpr float kTolerance = 1e-4f;

TEST_F(NodeTransformTest, NewNodeDefaults) {
    Node* node = Node::create();
    // ASSERT rather than EXPECT, so that a null node ends the test before the next line
    // dereferences it.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getPosition().equals(Vec2::ZERO));
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);
    EXPECT_EQ(node->getTag(), -1);
    EXPECT_EQ(node->getName(), "");
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getDisplayedOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getNodeToParentTransform(), Mat4::IDENTITY);
    // A new node takes the director's shared services by itself, before it has a parent or is
    // running.
    EXPECT_EQ(node->getScheduler(), Director::getInstance()->getScheduler());
    EXPECT_EQ(node->getActionManager(), Director::getInstance()->getActionManager());
    EXPECT_EQ(node->getEventDispatcher(), Director::getInstance()->getEventDispatcher());
    EXPECT_EQ(node->getGLProgram(), nullptr);
}

// Expected entries of a column-major 4x4 matrix: m0 and m1 are where the x axis goes, m4 and m5
// where the y axis goes, and m12 and m13 the translation. The loop checks m10 and m15 for every
// case, so they are not listed.
struct TransformCase {
    const char* name;
    std::function<void(Node*)> setup;
    float m0, m1, m4, m5, m12, m13;
};

TEST_F(NodeTransformTest, NodeToParentMatrixTable) {
    // Puts the anchor at (50, 25) in points, half of 100 by 50, and the position at (10, 20). The
    // cases that use it derive their translations from these four numbers.
    auto anchored = [](Node* n) {
        n->setPosition(10.0f, 20.0f);
        n->setAnchorPoint(Vec2(0.5f, 0.5f));
        n->setContentSize(Size(100.0f, 50.0f));
    };
    const std::vector<TransformCase> cases = {
        {"untouched node is the identity", [](Node*) {}, 1, 0, 0, 1, 0, 0},
        {"anchor fast path, scale 2",
         [&](Node* n) {
             // The anchor must land on the position after scaling, so the translation is position
             // minus scaled anchor: 10 - 2 * 50 = -90 and 20 - 2 * 25 = -30.
             anchored(n);
             n->setScale(2.0f);
         },
         2, 0, 0, 2, -90, -30},
        {"ignore anchor, scale 2 scales about position + anchor",
         [&](Node* n) {
             // With the anchor ignored, the position places the unscaled corner, but scaling still
             // happens about the anchor: 10 + 50 - 2 * 50 = -40 and 20 + 25 - 2 * 25 = -5.
             anchored(n);
             n->setScale(2.0f);
             n->setIgnoreAnchorPointForPosition(true);
         },
         2, 0, 0, 2, -40, -5},
        {"ignore anchor, scale 1 puts the corner at the position",
         [&](Node* n) {
             // The same sum as in the case above with scale 1: 10 + 50 - 50 = 10 and 20 + 25 - 25
             // = 20, so the anchor drops out.
             anchored(n);
             n->setIgnoreAnchorPointForPosition(true);
         },
         1, 0, 0, 1, 10, 20},
        {"rotation 90 turns clockwise",
         [](Node* n) {
             // The two scales differ so that each axis can be recognised after the turn. A
             // clockwise quarter turn sends x, of length 2, down to (0, -2), and y, of length 3,
             // right to (3, 0).
             n->setScale(2.0f, 3.0f);
             n->setRotation(90.0f);
         },
         0, -2, 3, 0, 0, 0},
        {"skew X 45 shears y by x", [](Node* n) { n->setSkewX(45.0f); }, 1, 1, 0, 1, 0, 0},
        {"skew Y 45 shears x by y", [](Node* n) { n->setSkewY(45.0f); }, 1, 0, 1, 1, 0, 0},
        {"skew X 45 with an anchor keeps the anchor on the position",
         [&](Node* n) {
             // Skew X of 45 adds x to y, so the anchor (50, 25) goes to (50, 75). Taking that from
             // the position gives the translation (10 - 50, 20 - 75) = (-40, -55).
             anchored(n);
             n->setSkewX(45.0f);
         },
         1, 1, 0, 1, 10 - 50, 20 - 75},
        {"additional transform is appended",
         [](Node* n) {
             // The extra transform is multiplied in on the right, so the node's own scale applies
             // to it: 5 + 2 * 3 = 11 and 0 + 2 * 4 = 8. Multiplied on the left it would give 5 + 3
             // = 8 and 4.
             n->setPosition(5.0f, 0.0f);
             n->setScale(2.0f);
             Mat4 shift;
             Mat4::createTranslation(3.0f, 4.0f, 0.0f, &shift);
             // The shift matrix is a local that is gone before the loop asks for the node's
             // matrix, so the node has to keep a copy and not the pointer.
             n->setAdditionalTransform(&shift);
         },
         2, 0, 0, 2, 5 + 6, 8},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        c.setup(node);
        const Mat4& m = node->getNodeToParentTransform();
        EXPECT_NEAR(m.m[0], c.m0, kTolerance);
        EXPECT_NEAR(m.m[1], c.m1, kTolerance);
        EXPECT_NEAR(m.m[4], c.m4, kTolerance);
        EXPECT_NEAR(m.m[5], c.m5, kTolerance);
        EXPECT_NEAR(m.m[12], c.m12, kTolerance);
        EXPECT_NEAR(m.m[13], c.m13, kTolerance);
        // Compared with the getter rather than a fixed number, as the cases set the scale through
        // both the one-value and the two-value setter.
        EXPECT_NEAR(m.m[10], node->getScaleZ(), kTolerance);
        EXPECT_NEAR(m.m[15], 1.0f, kTolerance);
    }
}

// Whatever the rotation, skew and scale, the anchor point lands on the
// position unless the anchor is ignored.
TEST_F(NodeTransformTest, AnchorLandsOnThePosition) {
    // Each entry changes the linear part of the matrix in a different way: not at all, by plain
    // rotation, by unequal rotation skews, by scale with rotation, by skew, and by a turn about
    // all three axes.
    const std::vector<std::function<void(Node*)>> variations = {
        [](Node*) {},
        [](Node* n) { n->setRotation(37.0f); },
        [](Node* n) {
            n->setRotationSkewX(20.0f);
            n->setRotationSkewY(-15.0f);
        },
        [](Node* n) {
            n->setScale(3.0f, 0.5f);
            n->setRotation(-120.0f);
        },
        [](Node* n) {
            n->setSkewX(30.0f);
            n->setSkewY(10.0f);
        },
        [](Node* n) { n->setRotation3D(Vec3(20.0f, 35.0f, 10.0f)); },
    };
    for (std::size_t i = 0; i < variations.size(); ++i) {
        SCOPED_TRACE(i);
        Node* node = Node::create();
        node->setContentSize(Size(80.0f, 40.0f));
        // An off-centre anchor on an oblong node, (20, 30) in points, so that swapping x and y or
        // measuring from the wrong edge shows up in the result.
        node->setAnchorPoint(Vec2(0.25f, 0.75f));
        node->setPosition(33.0f, -12.0f);
        variations[i](node);
        Vec3 anchor(node->getAnchorPointInPoints().x, node->getAnchorPointInPoints().y, 0.0f);
        // Transforms the point in place: anchor goes in as node coordinates and comes out in the
        // parent's space, where it has to equal the position set above.
        node->getNodeToParentTransform().transformPoint(&anchor);
        EXPECT_NEAR(anchor.x, 33.0f, 1e-3f);
        EXPECT_NEAR(anchor.y, -12.0f, 1e-3f);
    }
}

// One row per setter call. marks is the value expected of all three transform flags after change
// has run on a node whose flags were just cleared.
struct MarkCase {
    const char* name;
    std::function<void(Node*)> prepare;  // before the flags are cleared
    std::function<void(Node*)> change;
    bool marks;
};

TEST_F(NodeTransformTest, WhichSettersMarkTheTransform) {
    auto none = [](Node*) {};
    const std::vector<MarkCase> cases = {
        {"position moved by 1e-8", none, [](Node* n) { n->setPosition(1e-8f, 0.0f); }, false},
        {"position moved by 1e-3", [](Node* n) { n->setPosition(5.0f, 5.0f); },
         [](Node* n) { n->setPosition(5.001f, 5.0f); }, true},
        {"position X alone", none, [](Node* n) { n->setPositionX(1.0f); }, true},
        {"same scale", none, [](Node* n) { n->setScale(1.0f); }, false},
        {"new scale Y", none, [](Node* n) { n->setScaleY(2.0f); }, true},
        {"scale Z", none, [](Node* n) { n->setScaleZ(2.0f); }, true},
        {"same rotation", none, [](Node* n) { n->setRotation(0.0f); }, false},
        {"rotation", none, [](Node* n) { n->setRotation(30.0f); }, true},
        {"skew", none, [](Node* n) { n->setSkewY(5.0f); }, true},
        {"same anchor", none, [](Node* n) { n->setAnchorPoint(Vec2::ZERO); }, false},
        {"same content size", none, [](Node* n) { n->setContentSize(Size::ZERO); }, false},
        {"content size", none, [](Node* n) { n->setContentSize(Size(3.0f, 4.0f)); }, true},
        {"hiding", none, [](Node* n) { n->setVisible(false); }, false},
        {"showing again", [](Node* n) { n->setVisible(false); }, [](Node* n) { n->setVisible(true); }, true},
        {"parent, even when unchanged", none, [](Node* n) { n->setParent(nullptr); }, true},
        {"local z-order", none, [](Node* n) { n->setLocalZOrder(4); }, false},
        {"global z-order", none, [](Node* n) { n->setGlobalZOrder(4.0f); }, false},
        {"position Z", none, [](Node* n) { n->setPositionZ(2.0f); }, true},
        {"position 3D, only z changed", none, [](Node* n) { n->setPosition3D(Vec3(0.0f, 0.0f, 2.0f)); }, true},
        {"position 3D unchanged", none, [](Node* n) { n->setPosition3D(Vec3(0.0f, 0.0f, 0.0f)); }, false},
        {"ignore anchor", none, [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }, true},
        {"additional transform off", none, [](Node* n) { n->setAdditionalTransform(nullptr); }, true},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeNode* node = ProbeNode::create();
        c.prepare(node);
        // Runs after prepare, so that marks left by the setup cannot be taken for the effect of
        // the change under test.
        node->clearFlags();
        ASSERT_FALSE(node->transformDirty());
        c.change(node);
        // The three flags are expected to move together. A setter that marked the matrix but not
        // the inverse would leave getParentToNodeTransform answering with an old matrix.
        EXPECT_EQ(node->transformDirty(), c.marks);
        EXPECT_EQ(node->inverseDirty(), c.marks);
        EXPECT_EQ(node->transformUpdated(), c.marks);
    }
}

TEST_F(NodeTransformTest, SetterSideValues) {
    // The two nodes get size and anchor in opposite orders. Both must end at (50, 25), so each of
    // the two setters has to recompute the anchor in points.
    Node* a = Node::create();
    a->setContentSize(Size(100.0f, 50.0f));
    a->setAnchorPoint(Vec2(0.5f, 0.5f));
    Node* b = Node::create();
    b->setAnchorPoint(Vec2(0.5f, 0.5f));
    b->setContentSize(Size(100.0f, 50.0f));
    EXPECT_TRUE(a->getAnchorPointInPoints().equals(Vec2(50.0f, 25.0f)));
    EXPECT_TRUE(b->getAnchorPointInPoints().equals(Vec2(50.0f, 25.0f)));

    Node* r = Node::create();
    // The z part of a 3D rotation is stored in both rotation skews. Equal skews are a plain 2D
    // turn, so rotation3D and the 2D setters share one value about z.
    r->setRotation3D(Vec3(0.0f, 0.0f, 30.0f));
    EXPECT_EQ(r->getRotationSkewX(), 30.0f);
    EXPECT_EQ(r->getRotationSkewY(), 30.0f);
    EXPECT_EQ(r->getRotation3D().x, 0.0f);
    EXPECT_EQ(r->getRotation3D().y, 0.0f);

    Node* z = Node::create();
    // Setting the depth also writes the global z-order, so a caller that has chosen its own global
    // z-order loses it here.
    z->setPositionZ(7.0f);
    EXPECT_EQ(z->getGlobalZOrder(), 7.0f);
    z->setPosition3D(Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(z->getPositionZ(), 3.0f);
    EXPECT_TRUE(z->getPosition().equals(Vec2(1.0f, 2.0f)));
}

TEST_F(NodeTransformTest, ConversionsAndBoundingBox) {
    Node* parent = Node::create();
    parent->setPosition(100.0f, 50.0f);
    parent->setScale(2.0f);
    Node* child = Node::create();
    child->setPosition(10.0f, 10.0f);
    child->setContentSize(Size(100.0f, 50.0f));
    parent->addChild(child);

    // Up through both nodes: (1, 2) plus the child's position is (11, 12), and the parent then
    // gives (100 + 2 * 11, 50 + 2 * 12) = (122, 74). The child has a zero anchor, so its content
    // size plays no part.
    Vec2 world = child->convertToWorldSpace(Vec2(1.0f, 2.0f));
    EXPECT_NEAR(world.x, 100.0f + 2.0f * 11.0f, kTolerance);
    EXPECT_NEAR(world.y, 50.0f + 2.0f * 12.0f, kTolerance);
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 1.0f, kTolerance);
    EXPECT_NEAR(back.y, 2.0f, kTolerance);

    // The affine form must agree with the 4x4 path above. Both cover the whole chain to the world,
    // not just the step to the parent.
    AffineTransform affine = child->getNodeToWorldAffineTransform();
    Vec2 viaAffine = PointApplyAffineTransform(Vec2(1.0f, 2.0f), affine);
    EXPECT_NEAR(viaAffine.x, world.x, kTolerance);
    EXPECT_NEAR(viaAffine.y, world.y, kTolerance);

    Mat4 product = child->getNodeToParentTransform() * child->getParentToNodeTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], kTolerance) << i;

    // A quarter turn clockwise about the bottom-left corner.
    child->setRotation(90.0f);
    // The box is in the parent's space, so the parent's scale of 2 does not appear. The 100 wide
    // side now points down and the 50 high side points right, giving x from 10 to 60 and y from
    // -90 to 10.
    Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 10.0f, kTolerance);
    EXPECT_NEAR(box.origin.y, 10.0f - 100.0f, kTolerance);
    EXPECT_NEAR(box.size.width, 50.0f, kTolerance);
    EXPECT_NEAR(box.size.height, 100.0f, kTolerance);
}

// A node's model-view is its parent's times its own transform, whatever
// the parent; under the identity (a scene, a layer at the origin) that is
// its own transform, and a parent only a hair away from the identity is
// not taken for it.
TEST_F(NodeTransformTest, ModelViewIsTheParentsTimesTheNodesOwn) {
    Mat4 moved, scaled, turned, aHairAway;
    Mat4::createTranslation(30.0f, -4.0f, 0.0f, &moved);
    Mat4::createScale(2.0f, 3.0f, 1.0f, &scaled);
    Mat4::createRotationZ(0.5f, &turned);
    Mat4::createTranslation(1e-7f, 0.0f, 0.0f, &aHairAway);
    const struct {
        const char* name;
        Mat4 parent;
    } parents[] = {{"identity", Mat4::IDENTITY},
                   {"moved", moved},
                   {"scaled", scaled},
                   {"turned", turned},
                   {"a hair away from the identity", aHairAway}};
    Node* node = Node::create();
    node->setContentSize(Size(10.0f, 20.0f));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(12.5f, 7.25f);
    node->setScale(0.3f);
    node->setRotation(30.0f);
    for (const auto& p : parents) {
        SCOPED_TRACE(p.name);
        // The same node is used with every parent and its own values do not change in the loop.
        // The flag is what tells it that the parent's matrix differs and that the stored
        // model-view must be rebuilt.
        node->processParentFlags(p.parent, Node::FLAGS_TRANSFORM_DIRTY);
        EXPECT_EQ(node->getModelViewTransform(), p.parent * node->getNodeToParentTransform());
        // transform() has to return the same product for the matrix it is given as the one
        // processParentFlags stored.
        EXPECT_EQ(node->transform(p.parent), p.parent * node->getNodeToParentTransform());
    }
}

// An upright node's matrix is worked out on a short path; it must be what
// the general steps give (a node with an extra transform takes those, and
// the identity as the extra one changes no value), or moving sprites would
// land a rounding away from where they did.
TEST_F(NodeTransformTest, UprightNodesMatchTheGeneralSteps) {
    const struct {
        const char* name;
        Vec2 position;
        float z;
        Vec2 anchor;
        Size size;
        float scaleX, scaleY;
    } cases[] = {
        {"no anchor", {12.5f, 7.25f}, 0.0f, {0.0f, 0.0f}, {26.0f, 37.0f}, 1.0f, 1.0f},
        {"top-left anchor, shrunk to 8 x 8",
         {613.37f, 1021.9f},
         0.0f,
         {0.0f, 1.0f},
         {26.0f, 37.0f},
         8.0f / 26.0f,
         8.0f / 37.0f},
        {"centred, odd sizes, off the window", {-3.1f, -0.7f}, 2.5f, {0.5f, 0.5f}, {33.0f, 17.0f}, 0.3f, 1.7f},
        {"mirrored", {100.0f, 40.0f}, 0.0f, {0.25f, 0.75f}, {64.0f, 48.0f}, -1.0f, -0.5f},
        {"zero scale", {5.0f, 5.0f}, 0.0f, {0.5f, 0.5f}, {10.0f, 10.0f}, 0.0f, 1.0f},
        // Here the turn about the anchor (out and back again) does not come
        // back to the same float: leaving it out would move the node.
        {"large anchor offset from a small position", {0.1f, 0.3f}, 0.0f, {1.0f, 1.0f}, {1000.3f, 777.7f}, 3.7f, 1.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* upright = Node::create();
        Node* general = Node::create();
        // The extra transform is what sends this node down the general steps. It has to be set
        // although it is the identity, or both nodes would take the short path and the comparison
        // would prove nothing.
        general->setAdditionalTransform(&Mat4::IDENTITY);
        // Both nodes go through the same setters with the same values, so a difference between the
        // matrices can come only from the way they are computed.
        for (Node* node : {upright, general}) {
            node->setContentSize(c.size);
            node->setAnchorPoint(c.anchor);
            node->setPosition3D(Vec3(c.position.x, c.position.y, c.z));
            node->setScaleX(c.scaleX);
            node->setScaleY(c.scaleY);
        }
        const Mat4& got = upright->getNodeToParentTransform();
        const Mat4& want = general->getNodeToParentTransform();
        // Plain equality on floats, with no tolerance, since a difference of one rounding step is
        // what the test looks for. Zero and minus zero still compare equal, which matters for the
        // mirrored and zero-scale cases.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "entry " << i;
    }
}

// A parent tells its children once a frame whether its model-view is the
// identity; moving it, or setting its model-view, must not leave them with
// the old answer.
TEST_F(NodeTransformTest, ChildrenFollowTheirParentOffAndBackOntoTheOrigin) {
    Director* director = Director::getInstance();
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    child->setPosition(5.0f, 6.0f);
    // The flags passed in are 0, so nothing from above forces a rebuild. A move reaches the child
    // only through the marks its own setter left and what visit passes down from them.
    auto frame = [&] { root->visit(director->getRenderer(), Mat4::IDENTITY, 0); };
    // Reads the translation column. No node in this tree has an anchor, scale or rotation, so it
    // is simply the sum of the positions on the way down.
    auto childAt = [&] {
        const Mat4& m = child->getModelViewTransform();
        return Vec2(m.m[12], m.m[13]);
    };

    frame();
    EXPECT_TRUE(childAt().equals(Vec2(5.0f, 6.0f)));
    parent->setPosition(100.0f, 0.0f);
    frame();
    EXPECT_TRUE(childAt().equals(Vec2(105.0f, 6.0f)));
    // The child moves alone: the parent's matrix, and its answer, stand.
    child->setPosition(7.0f, 6.0f);
    frame();
    EXPECT_TRUE(childAt().equals(Vec2(107.0f, 6.0f)));
    parent->setPosition(0.0f, 0.0f);
    frame();
    EXPECT_TRUE(childAt().equals(Vec2(7.0f, 6.0f)));

    // A model-view set from outside is taken as it is by the next child.
    Mat4 shifted;
    Mat4::createTranslation(0.0f, 50.0f, 0.0f, &shifted);
    parent->setModelViewTransform(shifted);
    // Called on the child directly, with no visit of the parent in between, so the result depends
    // on the matrix just set: the child's (7, 6) moved by 50 gives (7, 56).
    child->processParentFlags(parent->getModelViewTransform(), Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_TRUE(childAt().equals(Vec2(7.0f, 56.0f)));
    parent->setModelViewTransform(Mat4::IDENTITY);
    child->processParentFlags(parent->getModelViewTransform(), Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_TRUE(childAt().equals(Vec2(7.0f, 6.0f)));
}

// The parent-to-node matrix is the inverse of the node-to-parent matrix as
// it stands, however the two are asked for and whatever changed between.
TEST_F(NodeTransformTest, InverseFollowsTheTransform) {
    auto expectInverse = [](Node* node) {
        // The inverse is asked for before the forward matrix and copied. After a setter call it
        // must therefore bring the forward matrix up to date itself before inverting it.
        const Mat4 inverse = node->getParentToNodeTransform();
        const Mat4 product = node->getNodeToParentTransform() * inverse;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], kTolerance) << i;
    };
    Node* node = Node::create();
    node->setPosition(10.0f, 20.0f);
    // Asked for first, before the transform itself was rebuilt.
    Vec3 origin(10.0f, 20.0f, 0.0f);
    // The parent-space point (10, 20) is where the node's origin sits, so the inverse must bring
    // it back to zero.
    node->getParentToNodeTransform().transformPoint(&origin);
    EXPECT_NEAR(origin.x, 0.0f, kTolerance);
    EXPECT_NEAR(origin.y, 0.0f, kTolerance);
    expectInverse(node);

    node->setPosition(-3.0f, 7.0f);
    node->setScale(2.0f);
    expectInverse(node);

    Mat4 given;
    Mat4::createTranslation(5.0f, 6.0f, 0.0f, &given);
    // Replaces the matrix whole. The stored inverse still belongs to position (-3, 7) with scale 2
    // at this point, so this setter has to mark it stale too.
    node->setNodeToParentTransform(given);
    expectInverse(node);
}

// Own values of a parent and a child, and what the child should display. Each displayed channel is
// own * parent's displayed / 255 with the fraction dropped: 254 * 254 / 255 = 253.004 gives 253.
struct CascadeCase {
    const char* name;
    std::uint8_t parentOpacity, childOpacity;
    Color3B parentColor, childColor;
    std::uint8_t displayedOpacity;
    Color3B displayedColor;
};

TEST_F(NodeTransformTest, CascadeTruncatesTable) {
    const std::vector<CascadeCase> cases = {
        {"half of half truncates 64.25", 128, 128, Color3B(255, 255, 255), Color3B(255, 255, 255), 64,
         Color3B(255, 255, 255)},
        {"opaque parent changes nothing", 255, 77, Color3B(255, 255, 255), Color3B(10, 20, 30), 77,
         Color3B(10, 20, 30)},
        {"transparent parent hides", 0, 255, Color3B(0, 0, 0), Color3B(255, 255, 255), 0, Color3B(0, 0, 0)},
        {"per channel: 128*128/255 = 64.25, 200*100/255 = 78.4", 254, 254, Color3B(128, 200, 255), Color3B(128, 100, 1),
         253, Color3B(64, 78, 1)},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        // The switches sit on the parent, which passes its values down. The child needs none to
        // receive them.
        parent->setCascadeOpacityEnabled(true);
        parent->setCascadeColorEnabled(true);
        Node* child = Node::create();
        child->setOpacity(c.childOpacity);
        child->setColor(c.childColor);
        parent->addChild(child);
        // Changed after the child was added, so this table tests the way through the parent's
        // setters. The values handed over by addChild itself are covered by later tests.
        parent->setOpacity(c.parentOpacity);
        parent->setColor(c.parentColor);
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayedOpacity);
        EXPECT_EQ(child->getDisplayedColor(), c.displayedColor);
        // The cascade writes the displayed values alone. If it overwrote the child's own ones,
        // each later change of the parent would darken the child further.
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
        EXPECT_EQ(child->getColor(), c.childColor);
    }
}

TEST_F(NodeTransformTest, CascadeOnAddAndWhenSwitchedOff) {
    Node* grand = Node::create();
    grand->setCascadeOpacityEnabled(true);
    grand->setCascadeColorEnabled(true);
    grand->setOpacity(128);
    grand->setColor(Color3B(128, 128, 128));
    ProbeNode* parent = ProbeNode::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(128);
    ProbeNode* child = ProbeNode::create();
    // Added while the parent is still outside the grandparent. The child's values must therefore
    // change once more when the whole subtree is attached.
    parent->addChild(child);
    // A new child picks up what its parent passes down.
    grand->addChild(parent);
    // The parent shows 128 * 128 / 255 = 64. The child's own opacity is 255, so it takes the
    // parent's displayed 64 and not its own value of 128.
    EXPECT_EQ(parent->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_GT(child->colorUpdates, 0);

    // Off: the node shows its own opacity and its children get 255.
    parent->setCascadeOpacityEnabled(false);
    // Back to its own 128 from the 64 it showed under the grandparent, so switching opacity off
    // also stops the node from taking opacity from above.
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    // Colour off: children get white, the node's own colour stays.
    parent->setCascadeColorEnabled(false);
    // The parent's own colour is white; the 128 here is the displayed value it took from the
    // grandparent. Colour differs from opacity in this: switching it off leaves the displayed
    // value as it was.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
}

// Adding a child to a cascading parent reaches only the new child unless
// the parent's own displayed values change. Each case builds its tree twice:
// once with plain adds, once with a full recolour of the parent after every
// add (what adding used to do). Every node must end up the same.
struct AddCase {
    const char* name;
    // Builds a tree and adds children to it; `recolour` is called with the
    // parent after each add of the reference build.
    std::function<Node*(const std::function<void(Node*)>& recolour)> build;
};

// Sets the switches before the values, so that the setters already run on a cascading node.
// Returns the same node so that calls can be nested in addChild.
Node* cascading(Node* node, std::uint8_t opacity, Color3B color) {
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    node->setOpacity(opacity);
    node->setColor(color);
    return node;
}

Node* plain(std::uint8_t opacity, Color3B color) {
    Node* node = Node::create();
    node->setOpacity(opacity);
    node->setColor(color);
    return node;
}

// Walks two trees of the same shape side by side. The path names the place of a mismatch:
// "root/1:0" is the first entry of list 1, which holds the protected children, while list 0 holds
// the ordinary ones.
void expectSameDisplay(const Node* actual, const Node* expected, const std::string& path) {
    EXPECT_EQ(actual->getDisplayedOpacity(), expected->getDisplayedOpacity()) << path;
    EXPECT_EQ(actual->getDisplayedColor(), expected->getDisplayedColor()) << path;
    auto lists = [](const Node* node) {
        std::vector<const Vector<Node*>*> result{&node->getChildren()};
        // Protected children are kept apart from getChildren(), so without this second list a
        // difference in them would go unnoticed.
        if (auto* parts = dynamic_cast<const ProtectedNode*>(node)) result.push_back(&parts->getProtectedChildren());
        return result;
    };
    const auto actualLists = lists(actual);
    const auto expectedLists = lists(expected);
    // Guards the index access below against trees of different shape. ASSERT returns from this
    // call alone, so the walk goes on with the siblings further up.
    ASSERT_EQ(actualLists.size(), expectedLists.size()) << path;
    for (std::size_t l = 0; l < actualLists.size(); ++l) {
        ASSERT_EQ(actualLists[l]->size(), expectedLists[l]->size()) << path;
        for (std::size_t i = 0; i < actualLists[l]->size(); ++i) {
            expectSameDisplay(actualLists[l]->at(i), expectedLists[l]->at(i),
                              path + "/" + std::to_string(l) + ":" + std::to_string(i));
        }
    }
}

TEST_F(NodeTransformTest, AddingToACascadingParentEndsAsAFullRecolourDoes) {
    const std::vector<AddCase> cases = {
        {"siblings of a tinted parent under a tinted grandparent",
         [](const auto& recolour) {
             // The parent displays opacity 128 * 200 / 255 = 100, and the first child 250 * 100 /
             // 255 = 98. A child that used the parent's own 128 instead would show 125.
             Node* grand = cascading(Node::create(), 200, Color3B(200, 150, 100));
             Node* parent = cascading(Node::create(), 128, Color3B(128, 255, 64));
             grand->addChild(parent);
             recolour(grand);
             for (int i = 0; i < 4; ++i) {
                 parent->addChild(plain(static_cast<std::uint8_t>(250 - i * 40), Color3B(255, 100, 7)));
                 recolour(parent);
             }
             return grand;
         }},
        {"a new child bringing a cascading subtree and a stale colour from its last parent",
         [](const auto& recolour) {
             Node* parent = cascading(Node::create(), 100, Color3B(90, 180, 255));
             parent->addChild(plain(255, Color3B::WHITE));
             recolour(parent);
             // Gives the child displayed values from another tinted parent before the move: its
             // opacity shows 240 * 60 / 255 = 56. Under the new parent it must be 240 * 100 / 255
             // = 94, worked out from its own 240 and not from the 56.
             Node* before = cascading(Node::create(), 60, Color3B(10, 20, 30));
             Node* child = cascading(Node::create(), 240, Color3B(250, 128, 128));
             child->addChild(plain(128, Color3B(128, 128, 128)));
             recolour(child);
             before->addChild(child);
             recolour(before);
             child->removeFromParentAndCleanup(false);
             parent->addChild(child);
             recolour(parent);
             return parent;
         }},
        {"a parent whose own colour is stale: taken from a tinted grandparent",
         [](const auto& recolour) {
             Node* grand = cascading(Node::create(), 100, Color3B(100, 100, 100));
             Node* parent = cascading(Node::create(), 200, Color3B(200, 200, 200));
             // This reference keeps the parent alive once it leaves the grandparent. The
             // autorelease at the end of the build hands it to the pool, which balances the count.
             parent->retain();
             grand->addChild(parent);
             recolour(grand);
             parent->addChild(plain(255, Color3B(255, 0, 255)));
             recolour(parent);
             parent->removeFromParentAndCleanup(false);
             // The parent still shows 200 * 100 / 255 = 78 from the grandparent it has left. With
             // nothing above it, its own 200 applies again, so this add must also refresh the
             // first child and not just the new one.
             parent->addChild(plain(180, Color3B(1, 2, 3)));
             recolour(parent);
             parent->autorelease();
             return parent;
         }},
        {"children and protected parts of a cascading protected node",
         [](const auto& recolour) {
             auto* control =
                 static_cast<ProtectedNode*>(cascading(ProtectedNode::create(), 128, Color3B(50, 100, 150)));
             control->addChild(plain(200, Color3B(200, 200, 200)));
             recolour(control);
             // Adds to the two lists alternate, so each kind of add happens while the other list
             // already has entries that must keep their values.
             control->addProtectedChild(plain(100, Color3B(100, 0, 255)));
             recolour(control);
             control->addChild(plain(255, Color3B::WHITE));
             recolour(control);
             control->addProtectedChild(cascading(Node::create(), 77, Color3B(7, 7, 7)));
             recolour(control);
             return static_cast<Node*>(control);
         }},
    };
    // setColor and setOpacity with the values the node has recompute it from
    // its parent and pass the result to every child.
    const auto fullRecolour = [](Node* node) {
        node->setColor(node->getColor());
        node->setOpacity(node->getOpacity());
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* actual = c.build([](Node*) {});
        // The builder runs a second time and makes a separate tree, this time with a full recolour
        // after each add. It is the reference for the plain build above.
        Node* expected = c.build(fullRecolour);
        expectSameDisplay(actual, expected, "root");
    }
}

TEST_F(NodeTransformTest, AddingChildrenToACascadingParentRecoloursEachChildOnce) {
    Node* parent = cascading(Node::create(), 128, Color3B(128, 64, 32));
    // ProbeNodes, because they count the updateColor calls each one gets. Recolouring all children
    // on every add would give the first child 2 * 40 = 80 calls and make filling a parent
    // quadratic.
    std::vector<ProbeNode*> children;
    for (int i = 0; i < 40; ++i) {
        children.push_back(ProbeNode::create());
        parent->addChild(children.back());
    }
    // Once for the colour and once for the opacity, however many came later.
    for (ProbeNode* child : children) EXPECT_EQ(child->colorUpdates, 2);
    EXPECT_EQ(children.front()->getDisplayedOpacity(), 128);
    EXPECT_EQ(children.front()->getDisplayedColor(), Color3B(128, 64, 32));

    // A change of the parent still reaches all of them.
    parent->setColor(Color3B(255, 255, 255));
    for (ProbeNode* child : children) EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
}

// A child whose onEnter takes it out again (and frees it) is not touched
// after the add; the children that stay still get the cascade.
TEST_F(NodeTransformTest, AChildThatLeavesInItsOnEnterIsLeftAlone) {
    Node* parent = cascading(Node::create(), 128, Color3B(128, 128, 128));
    Node* stays = plain(255, Color3B::WHITE);
    parent->addChild(stays);
    // Makes the parent running, so that addChild calls the new child's onEnter at once, inside the
    // add.
    parent->onEnter();
    auto* leaver = new ProbeNode();  // held only by its parent once added
    // Plain new leaves the creation reference with the test, and addChild takes another for the
    // parent. removeFromParent gives up the second and release the first, so once the callback has
    // run, addChild may not use the child pointer again.
    leaver->setOnEnterCallback([leaver] {
        leaver->removeFromParent();
        leaver->release();
    });
    parent->addChild(leaver);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(stays->getDisplayedColor(), Color3B(128, 128, 128));
    // Pairs with the onEnter call above, so that the parent is not left running when the test
    // ends.
    parent->onExit();
}

// Adds a way to visit a tree from its root. A normalized position is turned into a real one during
// a visit, so the tests look at getPosition after visiting and not straight after the setter.
class NormalizedPositionTest : public NodeTransformTest {
protected:
    void visitRoot(Node* root) {
        Director* director = Director::getInstance();
        root->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    }
};

TEST_F(NormalizedPositionTest, TakesEffectBeforeAndAfterTheFirstVisit) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200.0f, 100.0f));
    Node* early = Node::create();
    // Set before the node has a parent, so there is no size to multiply yet. The first visit under
    // the 200 by 100 parent gives (0.5 * 200, 0.25 * 100) = (100, 25).
    early->setNormalizedPosition(Vec2(0.5f, 0.25f));
    Node* late = Node::create();
    parent->addChild(early);
    parent->addChild(late);
    visitRoot(parent);
    EXPECT_TRUE(early->getPosition().equals(Vec2(100.0f, 25.0f)));
    // The model-view of the same visit already has the new position, so the normalized value must
    // be resolved before the matrices are built, or the node would be drawn one frame late.
    EXPECT_NEAR(early->getModelViewTransform().m[12], 100.0f, kTolerance);

    // Already visited, no size change since: the new value must still land.
    late->setNormalizedPosition(Vec2(1.0f, 1.0f));
    visitRoot(parent);
    EXPECT_TRUE(late->getPosition().equals(Vec2(200.0f, 100.0f)));
    EXPECT_NEAR(late->getModelViewTransform().m[13], 100.0f, kTolerance);

    // A parent resize moves it along.
    parent->setContentSize(Size(400.0f, 100.0f));
    visitRoot(parent);
    EXPECT_TRUE(late->getPosition().equals(Vec2(400.0f, 100.0f)));

    // A plain position wins, and the same normalized value takes over again.
    late->setPosition(7.0f, 7.0f);
    visitRoot(parent);
    EXPECT_TRUE(late->getPosition().equals(Vec2(7.0f, 7.0f)));
    // The value equals the one set earlier, so the setter may not return early on an unchanged
    // value: the plain position set in between has to give way again.
    late->setNormalizedPosition(Vec2(1.0f, 1.0f));
    visitRoot(parent);
    EXPECT_TRUE(late->getPosition().equals(Vec2(400.0f, 100.0f)));
}

TEST_F(NormalizedPositionTest, RootWithoutParentWaitsForOne) {
    Node* orphan = Node::create();
    orphan->setPosition(3.0f, 4.0f);
    orphan->setNormalizedPosition(Vec2(0.5f, 0.5f));
    visitRoot(orphan);  // nothing to measure against
    EXPECT_TRUE(orphan->getPosition().equals(Vec2(3.0f, 4.0f)));

    Node* parent = Node::create();
    parent->setContentSize(Size(10.0f, 20.0f));
    // The normalized value outlived the visit without a parent. It now replaces the (3, 4) set by
    // hand with (0.5 * 10, 0.5 * 20) = (5, 10).
    parent->addChild(orphan);
    visitRoot(parent);
    EXPECT_TRUE(orphan->getPosition().equals(Vec2(5.0f, 10.0f)));
}

TEST_F(NodeTransformTest, PhysicsBodyHooks) {
    Node* node = Node::create();
    node->setContentSize(Size(10.0f, 10.0f));
    node->setPosition(1.0f, 2.0f);
    // Set before the body is attached, so 2 becomes the base that the body's scale is measured
    // against.
    node->setScale(2.0f);
    PhysicsBody* body = PhysicsBody::create();
    node->setPhysicsBody(body);
    EXPECT_EQ(body->getNode(), node);
    // Attaching a body moves the anchor from the default (0, 0) to the middle, so code that needs
    // another anchor cannot keep it together with a body.
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    EXPECT_TRUE(body->getPosition().equals(Vec2(1.0f, 2.0f)));
    EXPECT_EQ(body->getScaleX(), 1.0f);  // relative to the scale at attachment

    node->setAnchorPoint(Vec2::ZERO);  // refused while a body is attached
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    node->setPosition(5.0f, 6.0f);
    node->setRotation(45.0f);
    node->setScaleX(4.0f);
    EXPECT_TRUE(body->getPosition().equals(Vec2(5.0f, 6.0f)));
    EXPECT_EQ(body->getRotation(), 45.0f);
    // The node's new scale divided by the scale at attachment: 4 / 2 = 2.
    EXPECT_EQ(body->getScaleX(), 2.0f);

    // Moving the body to another node takes it from the first.
    Node* other = Node::create();
    other->setPhysicsBody(body);
    // A body belongs to one node at a time. Both sides hold a pointer to the other, so attaching
    // it elsewhere has to clear the old node's pointer as well as set the new one.
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_EQ(body->getNode(), other);
    other->setPhysicsBody(nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
}

TEST_F(NodeTransformTest, RetainedReferences) {
    Node* node = Node::create();
    GLProgram* program = new GLProgram();
    GLProgramState* state = GLProgramState::create(program);
    // Gives up the test's own reference. The program is compared again further down, so the state
    // must be holding one of its own.
    program->release();
    // Taken as a baseline instead of a fixed number, so the checks count just the references that
    // the node adds and drops.
    std::uint32_t before = state->getReferenceCount();
    node->setGLProgramState(state);
    EXPECT_EQ(state->getReferenceCount(), before + 1);
    EXPECT_EQ(node->getGLProgram(), program);
    node->setGLProgramState(state);
    // Setting the same state again must leave the count balanced. An extra retain would keep the
    // state alive after the node let go of it.
    EXPECT_EQ(state->getReferenceCount(), before + 1);
    node->setGLProgramState(nullptr);
    EXPECT_EQ(state->getReferenceCount(), before);

    Node* object = Node::create();
    node->setUserObject(object);
    node->setUserObject(object);  // the same one again must survive
    EXPECT_EQ(node->getUserObject(), object);
    // One reference from create(), which the pool has yet to drop, and one from the node. The
    // second setUserObject call added none.
    EXPECT_EQ(object->getReferenceCount(), 2u);
}

}  // namespace
