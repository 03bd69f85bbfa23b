// Reading whole documents: file names, relative positions and sizes against
// the container, member and callback binding to the document root and the
// owner (and what an owner-less read binds), custom properties, script-
// controlled documents, timelines and auto-play, and embedded files with
// their own timelines and bindings.
#include "engine/scenefile/CCBSequence.h"
#include "reader_fixtures.h"

using namespace reader_test;
using engine::Size;
using engine::Vec2;
using engine::scenefile::CCBAnimationManager;
using engine::scenefile::CCBFile;
using PT = scenewriter::PropertyType;
using TT = scenewriter::TargetType;

namespace {

// Adds nothing to the fixture; it only gives these tests their own suite name. Each test still
// gets a fresh resource folder, so file names such as "outer.ccbi" can be reused between tests.
class ReaderDocumentTest : public ReaderFixture {};

// The type goes into the file beside x and y and tells the reader how to measure them, for example
// 1 for down from the top and 4 for percentages. Platform 0 is applied like the 1 that
// PlatformBytesDecideWhatIsApplied uses.
sw::Property position(float x, float y, std::uint32_t type, std::uint8_t platform = 0) {
    return prop(PT::Position, "position", sw::TypedVec2{x, y, type}, platform);
}
// Size types are numbered separately from position types: 1 is a percentage here, but a distance
// from the top in position().
sw::Property contentSize(float w, float h, std::uint32_t type = 0) {
    return prop(PT::Size, "contentSize", sw::TypedVec2{w, h, type});
}

TEST_F(ReaderDocumentTest, FileNamesGetTheExtensionOnce) {
    // The file sits in nested folders and is written once under its full name. Both spellings must
    // reach it, so a name that already ends in ".ccbi" must not get a second extension.
    writeDocument("CCB/Options/Loading.ccbi", document(node("CCNode", {prop(PT::Integer, "tag", 7)})));
    for (const char* name : {"CCB/Options/Loading", "CCB/Options/Loading.ccbi"}) {
        Node* root = read(name);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->getTag(), 7);
    }
    // A name that leads to no file gives null rather than an empty node; keep() passes that null
    // through without storing it for cleanup.
    EXPECT_EQ(read(""), nullptr);
    EXPECT_EQ(read("missing"), nullptr);
}

TEST_F(ReaderDocumentTest, RelativePositionsAndSizes) {
    // The child's container is its parent's content size (200 x 100).
    struct Case {
        std::uint32_t type;
        Vec2 expected;
    };
    // Each type measures (30, 20) from another corner of the 200 x 100 container. Type 1 counts
    // down from the top, 100 - 20 = 80; type 2 also counts in from the right, 200 - 30 = 170; type
    // 3 does only the latter. Type 9 is no known type and leaves the node at the origin.
    const Case positions[] = {
        {0, {30, 20}}, {1, {30, 80}}, {2, {170, 80}}, {3, {170, 20}}, {4, {60, 20}},  // 30 % of 200, 20 % of 100
        {5, {30, 20}},                                                                // times the resolution scale, 1
        {9, {0, 0}},
    };
    for (const Case& c : positions) {
        // The file is overwritten on every pass and read by a new reader, so each case is judged
        // on the bytes just written.
        writeDocument("pos.ccbi",
                      document(node("CCNode", {contentSize(200, 100)}, {node("CCNode", {position(30, 20, c.type)})})));
        Node* root = read("pos");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildren().at(0)->getPosition(), c.expected) << c.type;
    }
    // Percentages are cut toward zero to whole points.
    writeDocument("pct.ccbi",
                  document(node("CCNode", {contentSize(200, 100)}, {node("CCNode", {position(33.3f, -12.5f, 4)})})));
    // 33.3 % of 200 is 66.6 and becomes 66; -12.5 % of 100 is -12.5 and becomes -12. The negative
    // value is what tells truncation from rounding down, which would give -13.
    EXPECT_EQ(read("pct")->getChildren().at(0)->getPosition(), Vec2(66, -12));

    struct SizeCase {
        std::uint32_t type;
        Size expected;
    };
    // For 50 x 40 in 200 x 100, types 1 and 3 take the width as a percentage, 50 % of 200 = 100.
    // Type 2 takes the size off the container's, 200 - 50 = 150 and 100 - 40 = 60.
    const SizeCase sizes[] = {
        {0, {50, 40}}, {1, {100, 40}}, {2, {150, 60}}, {3, {100, 40}},
        {4, {50, 40}}, {5, {50, 40}},  {7, {50, 40}},  // unknown: logged, values kept
    };
    for (const SizeCase& c : sizes) {
        writeDocument("size.ccbi", document(node("CCNode", {contentSize(200, 100)},
                                                 {node("CCNode", {contentSize(50, 40, c.type)})})));
        Node* root = read("size");
        ASSERT_NE(root, nullptr);
        const Size got = root->getChildren().at(0)->getContentSize();
        EXPECT_EQ(got.width, c.expected.width) << c.type;
        EXPECT_EQ(got.height, c.expected.height) << c.type;
    }
    // A root is measured against the parent size the read was given.
    writeDocument("top.ccbi", document(node("CCNode", {position(10, 30, 1)})));
    // read() passes the 320 x 480 window as the parent size, so 30 down from the top is 480 - 30 =
    // 450.
    EXPECT_EQ(read("top")->getPosition(), Vec2(10, kWinHeight - 30));
}

TEST_F(ReaderDocumentTest, MembersBindToTheDocumentRootOrTheOwner) {
    // Three bindings cover the three outcomes: one the root accepts, one meant for the owner, and
    // one BoundNode turns down because its name starts with "refused".
    auto doc = document(node("BoundNode", {},
                             {
                                 member(node("CCNode"), TT::DocumentRoot, "mSprite"),
                                 member(node("CCNode"), TT::Owner, "mOwned"),
                                 member(node("CCNode"), TT::DocumentRoot, "refusedByRoot"),
                             }));
    writeDocument("members.ccbi", doc);

    // Without an owner, owner bindings go nowhere.
    auto* root = static_cast<BoundNode*>(read("members"));
    ASSERT_NE(root, nullptr);
    // Checked before members is indexed, because operator[] on a map inserts a missing key and
    // would change the count.
    EXPECT_EQ(root->members.size(), 1u);
    EXPECT_EQ(root->members["mSprite"], root->getChildren().at(0));
    // The root notes a name before it decides on it, so the refused one is listed too, in child
    // order. "mOwned" is missing: a binding for an absent owner is not offered to the root
    // instead.
    EXPECT_EQ(root->offeredMembers, (std::vector<std::string>{"mSprite", "refusedByRoot"}));

    // With an owner; and a refused binding goes on to the reader's assigner.
    BoundNode* owner = BoundNode::create();
    // The fallback sees "refusedByRoot" with the root as target and refuses it as well, so only
    // its list of offers can show that the reader asked it.
    BoundNode* fallback = BoundNode::create();
    auto* reader = new CCBReader(library, fallback);
    reader->autorelease();
    root = static_cast<BoundNode*>(keep(reader->readNodeGraphFromFile("members", owner, Size(kWinWidth, kWinHeight))));
    ASSERT_NE(root, nullptr);
    // The owner accepts because it is itself the target of the offer; the node it receives is
    // still a child of the document, at index 1.
    EXPECT_EQ(owner->members["mOwned"], root->getChildren().at(1));
    EXPECT_EQ(fallback->offeredMembers, std::vector<std::string>{"refusedByRoot"});
}

TEST_F(ReaderDocumentTest, CallbacksResolveOnTheirTarget) {
    // Builds a child that carries one callback of each kind. The third field of a callback is its
    // control event mask, which the menu callbacks here leave at 0.
    auto callbackNode = [](sw::Callback menu, sw::Callback control) {
        return node("CallbackNode",
                    {prop(PT::MenuCallback, "block", menu), prop(PT::ControlCallback, "ccControl", control)});
    };
    // The first child targets the document root and the second the owner. The third has a name
    // nobody knows and a control callback with no target; the fourth has an empty name and a
    // target type outside the known ones.
    auto doc =
        document(node("BoundNode", {},
                      {
                          callbackNode({"onMenu", TT::DocumentRoot, 0}, {"onControl", TT::DocumentRoot, 32 | 64}),
                          callbackNode({"onMenu", TT::Owner, 0}, {"onControl", TT::Owner, 1}),
                          callbackNode({"unknown", TT::DocumentRoot, 0}, {"onControl", TT::None, 1}),
                          callbackNode({"", TT::DocumentRoot, 0}, {"onControl", static_cast<TT>(3), 1}),
                      }));
    writeDocument("callbacks.ccbi", doc);

    BoundNode* owner = BoundNode::create();
    auto* root = static_cast<BoundNode*>(keep(newReader()->readNodeGraphFromFile("callbacks", owner, Size(1, 1))));
    ASSERT_NE(root, nullptr);
    auto child = [&](int i) { return static_cast<CallbackNode*>(root->getChildren().at(i)); };

    ASSERT_TRUE(child(0)->sawMenu);
    // The handler is a member function pointer that is useless without its target, so both are
    // checked and then called together, with the item itself as sender.
    EXPECT_EQ(child(0)->menu.target, root);
    (child(0)->menu.target->*child(0)->menu.handler)(child(0));
    EXPECT_EQ(root->menuCalls, 1);
    EXPECT_EQ(child(0)->control.target, root);
    // The mask is a set of bits and arrives as written: 32 | 64 = 96.
    EXPECT_EQ(child(0)->control.controlEvents, 96u);

    EXPECT_EQ(child(1)->menu.target, owner);
    EXPECT_EQ(child(1)->control.target, owner);

    // A callback that cannot be resolved is still handed to the loader, but empty: sawMenu is true
    // while handler and target are null. A node class must therefore cope with a null handler.
    for (int i : {2, 3}) {
        EXPECT_TRUE(child(i)->sawMenu);
        EXPECT_EQ(child(i)->menu.handler, nullptr) << i;
        EXPECT_EQ(child(i)->menu.target, nullptr) << i;
        EXPECT_EQ(child(i)->control.handler, nullptr) << i;
    }

    // A target that does not resolve a name is backed by the reader's resolver.
    BoundNode* resolver = BoundNode::create();
    // Needed because the reader asks on behalf of the plain root: without the flag BoundNode
    // answers only when it is itself the target, and both handlers would stay null.
    resolver->resolvesForOthers = true;
    writeDocument("plain.ccbi",
                  document(node("CCNode", {},
                                {callbackNode({"onMenu", TT::DocumentRoot, 0}, {"onControl", TT::DocumentRoot, 2})})));
    auto* reader = new CCBReader(library, nullptr, resolver);
    reader->autorelease();
    Node* plain = keep(reader->readNodeGraphFromFile("plain", nullptr, Size(1, 1)));
    ASSERT_NE(plain, nullptr);
    auto* item = static_cast<CallbackNode*>(plain->getChildren().at(0));
    // The resolver supplies only the handler; the target remains the document root that the file
    // named.
    EXPECT_EQ(item->menu.target, plain);
    // This handler is a BoundNode method while the target is a plain node, so it is compared with
    // null and not called; calling it on that target would be undefined.
    EXPECT_NE(item->menu.handler, nullptr);
    EXPECT_NE(item->control.handler, nullptr);
}

TEST_F(ReaderDocumentTest, CustomPropertiesAndUserObjects) {
    // "tag" is a property the loader knows and sets on the node. "stage" and "label" are unknown
    // to it and so end up as custom properties, although they are written among the ordinary ones.
    sw::Node root = node("BoundNode", {prop(PT::Integer, "tag", 3), prop(PT::Integer, "stage", 2)},
                         {node("BoundNode", {prop(PT::String, "label", std::string("hi"))})});
    root.extraProperties = {prop(PT::Bool, "locked", true), prop(PT::Float, "speed", 2.5f)};
    writeDocument("custom.ccbi", document(root));

    auto* node = static_cast<BoundNode*>(read("custom"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), 3);
    // "stage" from the ordinary properties plus "locked" and "speed" from the extra ones make 3;
    // "tag" was used up by the node and is not counted.
    EXPECT_EQ(node->customProperties.size(), 3u);
    // The comparisons are between typed values, so the integer, bool, float and string kinds must
    // survive the trip through the file as well as the numbers.
    EXPECT_EQ(node->customProperties["stage"], engine::Value(2));
    EXPECT_EQ(node->customProperties["locked"], engine::Value(true));
    EXPECT_EQ(node->customProperties["speed"], engine::Value(2.5f));
    auto* child = static_cast<BoundNode*>(node->getChildren().at(0));
    EXPECT_EQ(child->customProperties["label"], engine::Value("hi"));

    // The root holds its manager, every other node nothing.
    EXPECT_NE(dynamic_cast<CCBAnimationManager*>(node->getUserObject()), nullptr);
    EXPECT_EQ(child->getUserObject(), nullptr);
}

TEST_F(ReaderDocumentTest, PlatformBytesDecideWhatIsApplied) {
    // The id is left at its default, 0, which is what animation.sequenceId below refers to.
    sw::Sequence sequence;
    sequence.name = "move";
    sequence.duration = 1;
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    // The position is animated so that the manager records a base value for it; the keyframes
    // themselves do not run, as the document has no auto-play.
    animation.properties = {{"position",
                             PT::Position,
                             {{0, sw::Easing::Linear, 0, sw::Vec2{0, 0}}, {1, sw::Easing::Linear, 0, sw::Vec2{5, 5}}}}};
    // Position and tag each appear twice, for platform 1 and then for platform 2. The unwanted one
    // comes last, so a reader that applied everything would finish with (50, 50) and tag 9. The
    // scale is written for platform 7 alone and must leave the default 1.
    sw::Node child =
        node("CCNode", {position(10, 10, 1, 1), position(50, 50, 0, 2), prop(PT::Integer, "tag", 1, 1),
                        prop(PT::Integer, "tag", 9, 2), prop(PT::Scale, "scale", sw::TypedVec2{3, 3, 0}, 7)});
    child.animations = {animation};
    auto doc = document(node("CCNode", {}, {child}));
    doc.sequences = {sequence};
    writeDocument("platform.ccbi", doc);

    Node* root = read("platform");
    ASSERT_NE(root, nullptr);
    Node* node = root->getChildren().at(0);
    // From the top-left corner of a root of no size.
    EXPECT_EQ(node->getPosition(), Vec2(10, -10));
    EXPECT_EQ(node->getTag(), 1);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    // The base value the player resets to is the applied one as the file
    // gives it (not made absolute), not the one meant for another platform.
    auto* manager = static_cast<CCBAnimationManager*>(root->getUserObject());
    // The third element is the position type. It has to stay with the raw numbers, since (10, 10)
    // of type 1 means (10, -10) in this parent.
    EXPECT_EQ(manager->getBaseValue(node, "position"),
              engine::Value(engine::ValueVector{engine::Value(10.0f), engine::Value(10.0f), engine::Value(1)}));
}

TEST_F(ReaderDocumentTest, SequencesKeyframesAndAutoPlay) {
    sw::Sequence intro;
    // The ids 4 and 5 differ from the positions 0 and 1 in the list, so a lookup by index instead
    // of by id would fail below.
    intro.name = "intro";
    intro.id = 4;
    intro.duration = 2;
    intro.chainedId = 5;
    intro.callbacks = {{0.5f, "onTimeline", TT::DocumentRoot}};
    intro.sounds = {{1.0f, "Sounds/SE/start.mp3", 1.5f, 0.25f, 0.5f}};
    sw::Sequence idle;
    idle.name = "idle";
    idle.id = 5;
    idle.duration = 1;
    sw::NodeAnimation animation;
    animation.sequenceId = 4;
    // The first frames, rotation 0, opacity 10 and color (1, 2, 3), differ from what the node has
    // after loading, so the values read later tell whether the timeline has started.
    animation.properties = {
        {"rotation", PT::Degrees, {{0, sw::Easing::CubicIn, 2.0f, 0.0f}, {1, sw::Easing::Instant, 0, 90.0f}}},
        {"opacity", PT::Byte, {{0, sw::Easing::Linear, 0, std::uint8_t{10}}}},
        {"color", PT::Color, {{0, sw::Easing::Linear, 0, sw::Color3{1, 2, 3}}}},
    };
    sw::Node child = node("CCNode", {prop(PT::Degrees, "rotation", 45.0f)});
    child.animations = {animation};
    auto doc = document(node("BoundNode", {}, {child}));
    doc.sequences = {intro, idle};
    writeDocument("timeline.ccbi", doc);

    // Without auto-play nothing runs.
    CCBReader* reader = newReader();
    Node* root = keep(reader->readNodeGraphFromFile("timeline", nullptr, Size(1, 1)));
    ASSERT_NE(root, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_EQ(root->getUserObject(), manager);
    EXPECT_EQ(manager->getRootNode(), root);
    // -1 stands for no auto-play; 0 cannot, because it is a valid sequence id, which the embedded
    // document further down uses.
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);
    EXPECT_EQ(manager->getRunningSequenceName(), "");
    ASSERT_EQ(manager->getSequences().size(), 2u);
    auto* sequence = manager->getSequence(4);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->getName(), "intro");
    EXPECT_EQ(sequence->getDuration(), 2.0f);
    EXPECT_EQ(sequence->getChainedSequenceId(), 5);
    ASSERT_NE(sequence->getCallbackChannel(), nullptr);
    auto* callback = sequence->getCallbackChannel()->getKeyframes().at(0);
    EXPECT_EQ(callback->getTime(), 0.5f);
    // The second argument is the target type as the file stores it, 1 for the document root.
    EXPECT_EQ(callback->getValue(), engine::scenefile::CCBKeyframe::makeCallback("onTimeline", 1));
    ASSERT_NE(sequence->getSoundChannel(), nullptr);
    EXPECT_EQ(sequence->getSoundChannel()->getKeyframes().at(0)->getValue(),
              engine::scenefile::CCBKeyframe::makeSound("Sounds/SE/start.mp3", 1.5f, 0.25f, 0.5f));
    // A sequence written without callbacks has no channel at all, so users of the channel must
    // check for null.
    EXPECT_EQ(manager->getSequence(5)->getCallbackChannel(), nullptr);
    // The base value of an animated rotation is the file's.
    Node* node = root->getChildren().at(0);
    EXPECT_EQ(manager->getBaseValue(node, "rotation"), engine::Value(45.0f));

    // With auto-play the sequence starts before the read returns and sets
    // the first frame; its keyframes carry their easing and option.
    doc.autoPlaySequenceId = 4;
    // Replaces the earlier file under the same name; only the auto-play id has changed, so any
    // difference in the result comes from it.
    writeDocument("timeline.ccbi", doc);
    reader = newReader();
    root = keep(reader->readNodeGraphFromFile("timeline", nullptr, Size(1, 1)));
    ASSERT_NE(root, nullptr);
    manager = reader->getAnimationManager();
    EXPECT_EQ(manager->getRunningSequenceName(), "intro");
    node = root->getChildren().at(0);
    // The rotation is already the first keyframe's 0 and no longer the file's 45, although no
    // frame has been stepped.
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getOpacity(), 10);
    EXPECT_EQ(node->getColor(), engine::Color3B(1, 2, 3));
}

// An embedded file: the placeholder's place, transform and tag go to the
// embedded root; the embedded document keeps its own manager, bindings and
// auto-play timeline; overrides reach only declared custom properties.
TEST_F(ReaderDocumentTest, EmbeddedFilesStandInForTheirPlaceholder) {
    sw::Sequence pulse;
    pulse.name = "pulse";
    pulse.duration = 1;
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    animation.properties = {{"opacity", PT::Byte, {{0, sw::Easing::Linear, 0, std::uint8_t{99}}}}};
    // Both values here are meant to lose: the placeholder gives tag 5 in place of 77, and the
    // embedded root ends up visible although its own file hides it.
    sw::Node innerRoot = node("BoundNode", {prop(PT::Bool, "visible", false), prop(PT::Integer, "tag", 77)},
                              {member(node("CCNode"), TT::DocumentRoot, "mInner")});
    // Declaring "limit" here is what lets a placeholder override it; the 5 is the value that
    // remains when no override gets through.
    innerRoot.extraProperties = {prop(PT::Integer, "count", 1), prop(PT::Integer, "limit", 5)};
    innerRoot.children[0].animations = {animation};
    sw::Document inner = document(innerRoot);
    inner.sequences = {pulse};
    inner.autoPlaySequenceId = 0;
    writeDocument("Parts/inner.ccbi", inner);

    // The placeholder names the file with ".ccb" while the file on disk ends in ".ccbi"; the
    // reader has to map one to the other.
    sw::Node placeholder =
        embed("Parts/inner.ccb", {position(12, 34, 0), prop(PT::Degrees, "rotation", 30.0f),
                                  prop(PT::Scale, "scale", sw::TypedVec2{2, 3, 0}), prop(PT::Integer, "tag", 5)});
    // "limit" is declared by the embedded document, "other" is not; the
    // first override is checked, later ones are not.
    placeholder.extraProperties = {prop(PT::Integer, "other", 9)};
    sw::Node placeholder2 = placeholder;
    // Same placeholder, but the declared "limit" now comes first. That lets the whole list
    // through, including the undeclared "other" behind it.
    placeholder2.extraProperties = {prop(PT::Integer, "limit", 8), prop(PT::Integer, "other", 9)};
    sw::Node outerRoot = node("BoundNode", {}, {placeholder, placeholder2});
    writeDocument("outer.ccbi", document(outerRoot));

    auto* root = static_cast<BoundNode*>(read("outer"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    // The cast proves that the child is the embedded document's root: a BoundNode comes from the
    // inner file, not from the placeholder's own class.
    auto* embedded = dynamic_cast<BoundNode*>(root->getChildren().at(0));
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->getPosition(), Vec2(12, 34));
    EXPECT_EQ(embedded->getRotation(), 30.0f);
    EXPECT_EQ(embedded->getScaleX(), 2.0f);
    EXPECT_EQ(embedded->getScaleY(), 3.0f);
    EXPECT_EQ(embedded->getTag(), 5);
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(embedded->getParent(), root);

    // Its member binds to its own document root; its timeline auto-played.
    EXPECT_EQ(embedded->members["mInner"], embedded->getChildren().at(0));
    // "mInner" names the document root, which inside the embedded file means the embedded node;
    // the outer root must not receive it.
    EXPECT_TRUE(root->members.empty());
    auto* innerManager = dynamic_cast<CCBAnimationManager*>(embedded->getUserObject());
    ASSERT_NE(innerManager, nullptr);
    // Each document has its own manager, so the inner "pulse" runs although the outer document
    // plays nothing.
    EXPECT_NE(innerManager, root->getUserObject());
    EXPECT_EQ(innerManager->getRootNode(), embedded);
    EXPECT_EQ(innerManager->getRunningSequenceName(), "pulse");
    EXPECT_EQ(embedded->getChildren().at(0)->getOpacity(), 99);

    // Uses count() because indexing would insert the missing key. The first placeholder starts
    // with the undeclared "other", so its whole list is dropped and "limit" stays 5.
    EXPECT_EQ(embedded->customProperties.count("other"), 0u);
    EXPECT_EQ(embedded->customProperties["limit"], engine::Value(5));
    auto* embedded2 = static_cast<BoundNode*>(root->getChildren().at(1));
    EXPECT_EQ(embedded2->customProperties["limit"], engine::Value(8));
    EXPECT_EQ(embedded2->customProperties["other"], engine::Value(9));
}

TEST_F(ReaderDocumentTest, EmbeddedFileTimelinesMoveFromThePlaceholder) {
    // The inner document has no sequences of its own; the timeline tested here belongs to the
    // outer one and was written on the placeholder.
    writeDocument("inner.ccbi", document(node("CCNode")));
    sw::Sequence slide;
    slide.name = "slide";
    slide.duration = 1;
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    animation.properties = {{"position",
                             PT::Position,
                             {{0, sw::Easing::Linear, 0, sw::Vec2{1, 2}}, {1, sw::Easing::Linear, 0, sw::Vec2{3, 4}}}}};
    // The resting place (7, 8) differs from the first keyframe (1, 2), so the final check can only
    // pass if the animation reached the embedded node.
    sw::Node placeholder = embed("inner", {position(7, 8, 0)});
    placeholder.animations = {animation};
    auto doc = document(node("CCNode", {}, {placeholder}));
    doc.sequences = {slide};
    writeDocument("outer.ccbi", doc);

    CCBReader* reader = newReader();
    Node* root = keep(reader->readNodeGraphFromFile("outer", nullptr, Size(1, 1)));
    ASSERT_NE(root, nullptr);
    Node* embedded = root->getChildren().at(0);
    CCBAnimationManager* manager = reader->getAnimationManager();
    // The outer manager must know the embedded root under its own pointer. The three parts are x,
    // y and the position type.
    EXPECT_EQ(manager->getBaseValue(embedded, "position").asValueVector().size(), 3u);
    // Starting a sequence applies its first frame at once, so no time has to pass before the
    // position is checked.
    manager->runAnimationsForSequenceNamed("slide");
    EXPECT_EQ(embedded->getPosition(), Vec2(1, 2));
}

TEST_F(ReaderDocumentTest, ScriptControlledDocumentsOnlyRecordBindings) {
    sw::Sequence sequence;
    sequence.name = "s";
    sequence.callbacks = {{0, "done", TT::Owner}};
    // Each kind of binding is aimed once at the document root and once at the owner, except the
    // menu callback; what the root targets is recorded by the manager, what the owner targets by
    // the reader.
    sw::Node root =
        node("BoundNode", {},
             {member(node("CCNode"), TT::DocumentRoot, "mA"), member(node("CCNode"), TT::Owner, "mB"),
              node("CallbackNode", {prop(PT::MenuCallback, "block", sw::Callback{"onMenu", TT::DocumentRoot, 0}),
                                    prop(PT::ControlCallback, "ccControl", sw::Callback{"onControl", TT::Owner, 4})})});
    root.scriptControllerName = "TitleController";
    for (auto& child : root.children) child.scriptControllerName = "";
    root.extraProperties = {prop(PT::Integer, "n", 1)};
    auto doc = document(root);
    doc.scriptControlled = true;
    doc.sequences = {sequence};
    writeDocument("script.ccbi", doc);

    CCBReader* reader = newReader();
    // No owner is passed. In a script-controlled document the owner's bindings are recorded all
    // the same, whereas an ordinary read would drop them.
    auto* node = static_cast<BoundNode*>(keep(reader->readNodeGraphFromFile("script", nullptr, Size(1, 1))));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(reader->isScriptControlled());
    CCBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_TRUE(manager->isScriptControlled());
    EXPECT_EQ(manager->getDocumentControllerName(), "TitleController");
    EXPECT_EQ(manager->getDocumentOutletNames(), std::vector<std::string>{"mA"});
    EXPECT_EQ(manager->getDocumentOutletNodes().at(0), node->getChildren().at(0));
    EXPECT_EQ(reader->getOwnerOutletNames(), std::vector<std::string>{"mB"});
    EXPECT_EQ(manager->getDocumentCallbackNames(), std::vector<std::string>{"onMenu"});
    // A menu callback has no event mask of its own: the file holds 0, and the manager records 1
    // for it. The control callback below keeps its mask, 4.
    EXPECT_EQ(manager->getDocumentCallbackControlEvents(), std::vector<unsigned int>{1});
    EXPECT_EQ(reader->getOwnerCallbackNames(), std::vector<std::string>{"onControl"});
    EXPECT_EQ(reader->getOwnerCallbackControlEvents().at(0).asInt(), 4);
    // Timeline callbacks are recorded as target type, colon, name; 2 is the owner, as 1 is the
    // document root.
    EXPECT_EQ(manager->getKeyframeCallbacks(), std::vector<std::string>{"2:done"});
    // These two lists run in parallel: the manager at an index belongs to the node at the same
    // index.
    EXPECT_EQ(reader->getNodesWithAnimationManagers().at(0), node);
    EXPECT_EQ(reader->getAnimationManagersForNodes().at(0), manager);
    // Nothing is bound or offered.
    EXPECT_TRUE(node->members.empty());
    EXPECT_TRUE(node->customProperties.empty());
    // The root could resolve "onMenu", so the null handler shows that the reader did not ask it.
    auto* item = static_cast<CallbackNode*>(node->getChildren().at(2));
    EXPECT_EQ(item->menu.handler, nullptr);
}

TEST_F(ReaderDocumentTest, LoadedNodesAreAnnounced) {
    // Two nodes that can listen and one that cannot: three nodes loaded, and one notice expected
    // at each of the three listeners.
    writeDocument("notify.ccbi", document(node("BoundNode", {}, {node("BoundNode"), node("CCNode")})));
    auto* listener = BoundNode::create();
    auto* reader = new CCBReader(library, nullptr, nullptr, listener);
    reader->autorelease();
    auto* root = static_cast<BoundNode*>(keep(reader->readNodeGraphFromFile("notify", nullptr, Size(1, 1))));
    ASSERT_NE(root, nullptr);
    // Nodes that listen are told themselves; the plain node goes to the
    // reader's listener.
    EXPECT_EQ(root->loadedNotices, 1);
    EXPECT_EQ(static_cast<BoundNode*>(root->getChildren().at(0))->loadedNotices, 1);
    // Exactly 1, from the plain node; the reader's listener is not also told about nodes that
    // listen for themselves.
    EXPECT_EQ(listener->loadedNotices, 1);
}

}  // namespace

namespace {

// The root holds its animation manager; a manager that held the root back
// through its binding lists would keep both alive for ever.
TEST_F(ReaderDocumentTest, ScriptControlledRootBoundToItselfIsFreed) {
    // The root is its own outlet and the node of its own menu callback, so both of the manager's
    // lists point back at the node that holds the manager.
    sw::Node root =
        member(node("BoundNode", {prop(PT::MenuCallback, "block", sw::Callback{"onMenu", TT::DocumentRoot, 0})}),
               TT::DocumentRoot, "mSelf");
    root.scriptControllerName = "SelfController";
    auto doc = document(root);
    doc.scriptControlled = true;
    writeDocument("self.ccbi", doc);

    // The count is shared by all BoundNodes in the process, so the test compares against its value
    // before the read rather than against 0.
    const int aliveBefore = BoundNode::alive;
    CCBReader* reader = newReader();
    Node* read = keep(reader->readNodeGraphFromFile("self", nullptr, Size(1, 1)));
    ASSERT_NE(read, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    // Makes sure the loop really exists. If the lists were empty, the node would be freed in any
    // case and the last check would prove nothing.
    ASSERT_EQ(manager->getDocumentOutletNodes(), std::vector<Node*>{read});
    ASSERT_EQ(manager->getDocumentCallbackNodes(), std::vector<Node*>{read});
    // Gives up the test's own reference first; clearing the pool then lets go of the reader and
    // other autoreleased objects. The pointers read, reader and manager must not be used after
    // that.
    dropTrees();
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(BoundNode::alive, aliveBefore);
}

}  // namespace
