#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Console.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/PurgeHooks.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionFade.h"
#include "engine/scene/TransitionScene.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/PrimitiveDrawing.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "text/FontFixtures.h"

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

// A scene that records its lifecycle calls as "<name>:<call>".
class RecordingScene : public Scene {
public:
    static RecordingScene* create(const std::string& name) {
        auto* scene = new RecordingScene(name);
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        record("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override { record("onEnterTransitionDidFinish"); }
    void onExitTransitionDidStart() override { record("onExitTransitionDidStart"); }
    void onExit() override {
        record("onExit");
        Scene::onExit();
    }
    void cleanup() override { record("cleanup"); }
    void visit(Renderer*, const Mat4&, std::uint32_t) override { ++visits; }
    int visits = 0;

private:
    explicit RecordingScene(std::string name) : _name(std::move(name)) {}
    void record(const char* call) {
        if (g_calls) g_calls->push_back(_name + ":" + call);
    }
    std::string _name;
};

class RecordingTransition : public TransitionScene {
public:
    static RecordingTransition* create() {
        auto* scene = new RecordingTransition();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        if (g_calls) g_calls->push_back("transition:onEnter");
    }
};

class Ticker : public Ref {
public:
    void tick(float dt) { received.push_back(dt); }
    std::vector<float> received;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls;
        director = Director::getInstance();
        view = GLView::createHeadless(640, 1136);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge
        EXPECT_EQ(Director::peekInstance(), nullptr);
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        g_calls = nullptr;
    }

    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    int countDispatches(const char* name) { return dispatchCounts[name]; }
    void listenTo(const char* name) {
        director->getEventDispatcher()->addCustomEventListener(name, [this, name](EventCustom* e) {
            EXPECT_EQ(e->getUserData(), director);
            ++dispatchCounts[name];
        });
    }

    testing_support::FrameStepper stepper;
    std::vector<std::string> calls;
    std::map<std::string, int> dispatchCounts;
    Director* director = nullptr;
    GLView* view = nullptr;
};

}  // namespace

TEST_F(DirectorTest, FirstTickAfterStartDrawsNothingButClearsThePool) {
    auto* scene = RecordingScene::create("a");
    director->runWithScene(scene);
    Ref* loose = Scene::create();
    loose->retain();  // watch it without keeping the pool's reference alive
    ASSERT_EQ(loose->getReferenceCount(), 2u);

    stepper.tickWithoutTime();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(scene->visits, 0);
    EXPECT_EQ(loose->getReferenceCount(), 1u) << "the pool is cleared even when the frame is skipped";
    loose->release();

    stepper.step();
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(scene->visits, 1);
    EXPECT_NEAR(director->getDeltaTime(), 1.0f / 60, 1e-5);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"a:onEnter", "a:onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, ResumeAndBackwardClockSkipAFrame) {
    director->runWithScene(RecordingScene::create("a"));
    stepper.step(3);
    const auto drawn = director->getTotalFrames();

    director->pause();
    director->resume();
    stepper.step();
    EXPECT_EQ(director->getTotalFrames(), drawn) << "first tick after resume draws nothing";
    stepper.step();
    EXPECT_EQ(director->getTotalFrames(), drawn + 1);

    stepper.clock().advance(-0.5);
    stepper.tickWithoutTime();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(director->getTotalFrames(), drawn + 1);

    stepper.clock().setFailing(true);
    stepper.step();
    EXPECT_EQ(director->getTotalFrames(), drawn + 1) << "an unreadable clock skips the frame";
    stepper.clock().setFailing(false);
}

TEST_F(DirectorTest, PauseStopsUpdatesButKeepsThePictureAndDrawsAChange) {
    auto* scene = Scene::create();
    auto* layer = LayerColor::create(Color4B(200, 0, 0, 255), 100, 100);
    scene->addChild(layer);
    director->runWithScene(scene);
    listenTo(Director::EVENT_AFTER_UPDATE);
    listenTo(Director::EVENT_AFTER_VISIT);
    listenTo(Director::EVENT_AFTER_DRAW);
    Ticker ticker;
    director->getScheduler()->schedule(static_cast<SEL_SCHEDULE>(&Ticker::tick), &ticker, 0, false);
    // A long move shows whether the action manager is stepped.
    Node* mover = Node::create();
    director->getActionManager()->addAction(MoveBy::create(100.0f, Vec2(6000, 0)), mover, false);
    stepper.step(3);
    const auto ticks = ticker.received.size();
    const float moved = mover->getPositionX();
    EXPECT_GT(moved, 0.0f);

    const double interval = director->getAnimationInterval();
    director->pause();
    director->pause();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    int updates = countDispatches(Director::EVENT_AFTER_UPDATE);
    int visits = countDispatches(Director::EVENT_AFTER_VISIT);
    int draws = countDispatches(Director::EVENT_AFTER_DRAW);
    stepper.step(4);
    EXPECT_EQ(ticker.received.size(), ticks);
    EXPECT_EQ(mover->getPositionX(), moved);
    EXPECT_EQ(countDispatches(Director::EVENT_AFTER_UPDATE), updates);
    // Nothing changes the paused picture: it stays on screen, and a change
    // made meanwhile (a window's expose, a node moved) is still drawn.
    EXPECT_FALSE(director->isFrameDrawn());
    layer->setPositionX(1.0f);
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn());
    EXPECT_GT(countDispatches(Director::EVENT_AFTER_VISIT), visits);
    EXPECT_GT(countDispatches(Director::EVENT_AFTER_DRAW), draws);

    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), interval) << "two pauses, one resume";
    director->getScheduler()->unscheduleAllForTarget(&ticker);
    director->getActionManager()->removeAllActionsFromTarget(mover);
}

TEST_F(DirectorTest, ReplaceSceneRunsTheLifecycleAtTheNextFrame) {
    auto* a = RecordingScene::create("a");
    director->runWithScene(a);
    stepper.step(2);
    takeCalls();

    auto* b = RecordingScene::create("b");
    auto* c = RecordingScene::create("c");
    EXPECT_TRUE(director->replaceScene(b));
    EXPECT_TRUE(director->replaceScene(b));  // already pending: nothing
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(director->replaceScene(c));  // a second change in the frame: refused, never run
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"c:cleanup"}));

    stepper.step();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"a:onExitTransitionDidStart", "a:onExit", "a:cleanup", "b:onEnter",
                                                     "b:onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(director->getSceneStack().size(), 1u);
}

// One change a frame: two buttons (or a button and a key, or two timers)
// asking for two scenes in one frame would each run half of their change.
// The first stands; the second is refused and let go with the scene it
// would have faded into. The hand-over at a fade's end is no wish of its
// own, and a change is asked for again freely in the next frame, or by the
// scene just entered.
TEST_F(DirectorTest, OfTwoChangesAskedForInOneFrameTheFirstStands) {
    struct Case {
        const char* what;
        bool firstIsFade;
        bool secondIsFade;
    };
    const Case cases[] = {
        {"two scenes", false, false},
        {"a fade, then a scene", true, false},
        {"a scene, then a fade", false, true},
        {"two fades", true, true},
    };
    director->runWithScene(RecordingScene::create("a"));
    stepper.step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* first = RecordingScene::create("first");
        auto* second = RecordingScene::create("second");
        const auto maybeFade = [](Scene* scene, bool fade) {
            return fade ? static_cast<Scene*>(TransitionFade::create(0.1f, scene, Color3B::BLACK)) : scene;
        };
        takeCalls();
        ASSERT_TRUE(director->replaceScene(maybeFade(first, c.firstIsFade)));
        EXPECT_TRUE(director->isSceneChangeAsked());
        EXPECT_FALSE(director->replaceScene(maybeFade(second, c.secondIsFade)));
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"second:cleanup"});
        for (int frame = 0; frame < 30 && director->getRunningScene() != first; ++frame) stepper.step();
        EXPECT_EQ(director->getRunningScene(), first);
        EXPECT_FALSE(director->isSceneChangeAsked());
        std::vector<std::string> heard = takeCalls();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "second:onEnter"), 0);
    }

    // The fade's hand-over is no wish: a wish asked for in each frame of
    // the fade, the frame of the hand-over among them, is taken (the later
    // replacing the earlier, which waits), the fade ends, and the last
    // one follows it.
    auto* faded = RecordingScene::create("faded");
    ASSERT_TRUE(director->replaceScene(TransitionFade::create(0.1f, faded, Color3B::BLACK)));
    stepper.step();
    RefPtr<Scene> last;
    bool handedOver = false;
    for (int frame = 0; frame < 30 && !handedOver; ++frame) {
        last = RecordingScene::create("wish");
        EXPECT_TRUE(director->replaceScene(last.get()));
        stepper.step();
        handedOver = dynamic_cast<TransitionScene*>(director->getRunningScene()) == nullptr;
    }
    EXPECT_TRUE(handedOver);
    for (int frame = 0; frame < 5 && director->getRunningScene() != last.get(); ++frame) stepper.step();
    EXPECT_EQ(director->getRunningScene(), last.get());
}

// A scene that asks for the next one as it enters (a scene that finds it
// has nothing to show) does so in the frame its own change was made.
TEST_F(DirectorTest, ASceneEnteredMayAskForTheNextInItsFrame) {
    class Redirecting : public Scene {
    public:
        explicit Redirecting(Scene* next) : _next(next) {}
        void onEnter() override {
            Scene::onEnter();
            asked = Director::getInstance()->replaceScene(_next);
        }
        bool asked = false;

    private:
        Scene* _next;
    };
    director->runWithScene(RecordingScene::create("a"));
    stepper.step(2);
    auto* next = RecordingScene::create("next");
    auto* redirecting = new Redirecting(next);
    redirecting->autorelease();
    ASSERT_TRUE(director->replaceScene(redirecting));
    stepper.step();
    EXPECT_TRUE(redirecting->asked);
    stepper.step();
    EXPECT_EQ(director->getRunningScene(), next);
}

TEST_F(DirectorTest, TransitionsTakeOverTheLifecycle) {
    auto* a = RecordingScene::create("a");
    director->runWithScene(a);
    stepper.step(2);
    takeCalls();

    director->replaceScene(RecordingTransition::create());
    stepper.step();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"transition:onEnter"})) << "the outgoing scene hears nothing";

    director->replaceScene(RecordingScene::create("b"));
    stepper.step();
    EXPECT_EQ(takeCalls(), std::vector<std::string>{}) << "a scene after a transition gets no onEnter";
}

// A scene the director lets go without running it again still hears what
// lets it go (its exit when it was entered, its cleanup); a transition's
// incoming scene goes with the transition, as nothing will hand it over.
// Scenes of the game hold their actions and timers until their cleanup.
TEST_F(DirectorTest, ScenesLetGoUnrunAreCleanedUpWithTheirTransitionsScenes) {
    struct Case {
        const char* what;
        bool purge;  // else a second scene is asked for in the frame, and refused
        bool intoTransition;
        int framesBetween;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a second scene after a scene", false, false, 0, {"c:cleanup"}},
        {"a second scene after a transition", false, true, 0, {"c:cleanup"}},
        {"the purge with a scene pending", true, false, 0, {"a:onExit", "a:cleanup", "b:cleanup"}},
        {"the purge with a transition pending", true, true, 0, {"a:onExit", "a:cleanup", "b:cleanup"}},
        {"the purge during a transition", true, true, 1, {"a:onExit", "a:cleanup", "b:onExit", "b:cleanup"}},
    };
    const auto purge = [&] {
        director->end();
        stepper.tickWithoutTime();
        director = Director::getInstance();
        view = GLView::createHeadless(640, 1136);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director->runWithScene(RecordingScene::create("a"));
        stepper.step(2);
        auto* b = RecordingScene::create("b");
        director->replaceScene(c.intoTransition ? static_cast<Scene*>(TransitionFade::create(1.0f, b, Color3B::BLACK))
                                                : b);
        stepper.step(c.framesBetween);
        takeCalls();
        if (c.purge) {
            purge();
        } else {
            director->replaceScene(RecordingScene::create("c"));
        }
        std::vector<std::string> heard = takeCalls();
        std::erase_if(heard, [](const std::string& call) { return call.find("Transition") != std::string::npos; });
        EXPECT_EQ(heard, c.heard);
        if (!c.purge) purge();
        takeCalls();
    }
}

TEST_F(DirectorTest, ReplacingTheTopSceneWithItselfKeepsItAlive) {
    auto* a = RecordingScene::create("a");
    director->runWithScene(a);
    stepper.step(2);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Held by the stack and as the running scene only.
    ASSERT_EQ(a->getReferenceCount(), 2u);
    director->replaceScene(a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    stepper.step();
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(DirectorTest, ReplaceSceneWithoutARunningSceneIsRefused) {
    testing::internal::CaptureStderr();
    director->replaceScene(RecordingScene::create("a"));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(director->getNextScene(), nullptr);
    EXPECT_NE(out.find("runWithScene"), std::string::npos);
}

TEST_F(DirectorTest, PurgeEndsAndReleasesTheGLView) {
    view->retain();
    // The pool's reference, from the view's making, goes first.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    const auto before = view->getReferenceCount();
    director->end();
    stepper.tickWithoutTime();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(view->getReferenceCount(), before - 1);
    EXPECT_FALSE(view->isOpenGLReady());
    view->release();
    // A fresh director for TearDown.
    director = Director::getInstance();
    EXPECT_NE(director, nullptr);
}

// Tells whether the process-wide file utilities exist, without making them.
class FileUtilsProbe : public FileUtils {
public:
    static bool alive() { return s_sharedFileUtils != nullptr; }
};

// Saves its values through the file utilities, as the platform's store does.
class FileWritingStore : public UserDefaultStore {
public:
    const Value* find(const std::string&) override { return nullptr; }
    void set(const std::string&, Value) override { dirty = true; }
    bool flush() override {
        if (dirty) FileUtils::getInstance();
        dirty = false;
        return true;
    }
    bool writeFileDurably(const std::string&, const std::string&) override { return true; }
    static std::unique_ptr<UserDefaultStore> make() { return std::make_unique<FileWritingStore>(); }
    bool dirty = false;
};

// What the purge destroys stays destroyed: the user defaults' last flush
// goes through the file utilities, so they must still be there for it.
TEST_F(DirectorTest, PurgeLeavesNoFileUtilitiesBehind) {
    UserDefault::setStoreFactory(&FileWritingStore::make);
    UserDefault::getInstance()->setIntegerForKey("unsaved", 1);
    director->end();
    stepper.tickWithoutTime();
    EXPECT_FALSE(FileUtilsProbe::alive());
    UserDefault::setStoreFactory(nullptr);
    director = Director::getInstance();
}

namespace {
// Tells, as it is freed, whether a director still lived.
class FreedWitness : public Node {
public:
    explicit FreedWitness(std::optional<bool>* directorLived) : _directorLived(directorLived) {}
    ~FreedWitness() override { *_directorLived = Director::peekInstance() != nullptr; }

private:
    std::optional<bool>* _directorLived;
};
}  // namespace

// An object autoreleased since the last frame goes at the end, while the
// director and what it owns still are: freed later, by whoever drains the
// pool next, it could touch the GL state and caches already given up.
TEST_F(DirectorTest, PurgeFreesWhatWasAutoreleasedWhileTheDirectorLives) {
    std::optional<bool> directorLived;
    (new FreedWitness(&directorLived))->autorelease();
    director->end();
    stepper.tickWithoutTime();
    EXPECT_EQ(directorLived, std::optional<bool>(true));
    director = Director::getInstance();
}

// The layers above the director give up their process-wide state at its
// end through the hooks they register as they make it: after the purge the
// test's own references are all that is left, and the TrueType library is
// ended.
TEST_F(DirectorTest, PurgeGivesUpTheCachesOfTheLayersAbove) {
    const ValueMap frame{{"frame", Value("{{0,0},{2,2}}")}, {"offset", Value("{0,0}")}, {"sourceSize", Value("{2,2}")}};
    const ValueMap sheet{{"metadata", Value(ValueMap{{"format", Value(1)}})},
                         {"frames", Value(ValueMap{{"purged.png", Value(frame)}})}};
    SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, nullptr);
    RefPtr<SpriteFrame> spriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("purged.png"));
    ASSERT_NE(spriteFrame, nullptr);

    RefPtr<Animation> animation(Animation::create(Vector<AnimationFrame*>(), 0.1f));
    AnimationCache::getInstance()->addAnimation(animation.get(), "purged");

    char fnt[] = "/tmp/director_purge_XXXXXX";
    const int fd = mkstemp(fnt);
    ASSERT_GE(fd, 0);
    const std::string descriptor = font_test::textDescriptor(font_test::sampleFont());
    ASSERT_EQ(write(fd, descriptor.data(), descriptor.size()), static_cast<ssize_t>(descriptor.size()));
    close(fd);
    RefPtr<BMFontConfiguration> configuration(BMFontConfiguration::getCached(fnt));
    std::remove(fnt);
    ASSERT_NE(configuration, nullptr);

    FontFreeType* font = FontFreeType::create(font_test::kDejaVu, 18, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    font->release();
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());

    RefPtr<GLProgram> program(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
    ASSERT_NE(program, nullptr);
    PrimitiveDrawing::lazyInit();

    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(spriteFrame->getReferenceCount(), 2u);
    EXPECT_EQ(animation->getReferenceCount(), 2u);
    EXPECT_EQ(configuration->getReferenceCount(), 2u);
    EXPECT_EQ(program->getReferenceCount(), 3u);  // the program cache's and the primitive drawing's

    director->end();
    stepper.tickWithoutTime();
    EXPECT_EQ(spriteFrame->getReferenceCount(), 1u);
    EXPECT_EQ(animation->getReferenceCount(), 1u);
    EXPECT_EQ(configuration->getReferenceCount(), 1u);
    EXPECT_EQ(program->getReferenceCount(), 1u);
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    director = Director::getInstance();
}

namespace {
std::vector<int> g_hookRuns;
}  // namespace

// Each hook runs once at the next end, the last registered first; a hook
// registered twice runs once, and the end after that runs none of them.
TEST_F(DirectorTest, PurgeHooksRunOnceTheLastRegisteredFirst) {
    g_hookRuns.clear();
    const PurgeHook first = [] { g_hookRuns.push_back(1); };
    const PurgeHook second = [] { g_hookRuns.push_back(2); };
    addPurgeHook(first);
    addPurgeHook(second);
    addPurgeHook(first);
    director->end();
    stepper.tickWithoutTime();
    EXPECT_EQ(g_hookRuns, (std::vector<int>{2, 1}));

    director = Director::getInstance();
    director->end();
    stepper.tickWithoutTime();
    EXPECT_EQ(g_hookRuns, (std::vector<int>{2, 1}));
    director = Director::getInstance();
}

TEST_F(DirectorTest, ThreeDProjectionForThePortraitCanvas) {
    director->setProjection(Director::PROJECTION_3D);
    const float zEye = 1136.0f / 1.1566f;
    EXPECT_NEAR(zEye, 982.19f, 0.01f);

    // Hand-computed: perspective(60°, 640/1136, 10, zEye + 568) × lookAt.
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = 640.0f / 1136.0f;
    const float zNear = 10.0f, zFar = zEye + 568.0f;
    EXPECT_NEAR(zFar, 1550.19f, 0.01f);
    Mat4 p = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    EXPECT_NEAR(p.m[0], f / aspect, 1e-4);
    EXPECT_NEAR(p.m[5], f, 1e-4);
    EXPECT_NEAR(p.m[10], (zFar + zNear) / (zNear - zFar), 1e-4);
    EXPECT_NEAR(p.m[11], -1.0f, 1e-6);
    // The look-at moves the eye to the centre of the canvas.
    EXPECT_NEAR(p.m[12], -320.0f * f / aspect, 1e-2);
    EXPECT_NEAR(p.m[13], -568.0f * f, 1e-2);
    EXPECT_NEAR(p.m[15], zEye, 1e-2);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);

    // The canvas corners map to the edges of clip space.
    Mat4 clip = director->getClipTransform();
    Vec4 corner;
    clip.transformVector(Vec4(640, 1136, 0, 1), &corner);
    EXPECT_NEAR(corner.x / corner.w, 1.0f, 2e-3);
    EXPECT_NEAR(corner.y / corner.w, 1.0f, 2e-3);

    // convertToGL flips y: the top-left of the view is the top-left of GL.
    Vec2 gl = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(gl.x, 0.0f, 1.0f);  // 1.1566 is not exactly 2·tan 30°
    EXPECT_NEAR(gl.y, 1136.0f, 1.0f);
}

TEST_F(DirectorTest, TwoDProjectionIsOrthographic) {
    director->setProjection(Director::PROJECTION_2D);
    Mat4 p = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    EXPECT_NEAR(p.m[0], 2.0f / 640, 1e-7);
    EXPECT_NEAR(p.m[5], 2.0f / 1136, 1e-7);
    EXPECT_NEAR(p.m[12], -1.0f, 1e-6);
    EXPECT_NEAR(p.m[13], -1.0f, 1e-6);
    EXPECT_EQ(director->getProjection(), Director::PROJECTION_2D);
}

TEST_F(DirectorTest, ZeroFrameSizeNeverReachesTheProjection) {
    auto* empty = GLView::createHeadless(1, 1);
    ASSERT_NE(empty, nullptr);
    empty->setFrameSize(0, 0);
    director->setOpenGLView(empty);
    EXPECT_EQ(director->getWinSize(), Size::ZERO);
    for (auto projection : {Director::PROJECTION_2D, Director::PROJECTION_3D}) {
        director->setProjection(projection);
        Mat4 p = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
        for (float v : p.m) EXPECT_FALSE(std::isnan(v));
    }
    director->setOpenGLView(view);
}

TEST_F(DirectorTest, MatrixStacks) {
    EXPECT_EQ(director->getMatrixStackDepth(Director::MATRIX_STACK_MODELVIEW), 1u);
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, t);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), t);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);

    // Pushed with its matrix in one call: the same as a push and a load.
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW, t);
    EXPECT_EQ(director->getMatrixStackDepth(Director::MATRIX_STACK_MODELVIEW), 2u);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), t);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);

    // An unknown stack type does nothing.
    const auto bogus = static_cast<Director::MatrixStackType>(3);
    director->pushMatrix(bogus);
    director->pushMatrix(bogus, t);
    director->loadMatrix(bogus, t);
    director->popMatrix(bogus);
    EXPECT_EQ(director->getMatrixStackDepth(bogus), 0u);
    EXPECT_EQ(director->getMatrixStackDepth(Director::MATRIX_STACK_TEXTURE), 1u);
}

TEST_F(DirectorTest, ContentScaleFactorRebuildsStatsOnlyOnChange) {
    const unsigned builds = director->getStatsLabelBuilds();
    director->setContentScaleFactor(1.0f);
    EXPECT_EQ(director->getStatsLabelBuilds(), builds);
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getStatsLabelBuilds(), builds + 1);
    EXPECT_EQ(director->getWinSizeInPixels(), Size(1280, 2272));
}

TEST_F(DirectorTest, SetAnimationIntervalWhileStoppedOnlyStores) {
    auto* dl = static_cast<DisplayLinkDirector*>(director);
    dl->stopAnimation();
    dl->setAnimationInterval(0.5);
    EXPECT_TRUE(dl->isInvalid());
    EXPECT_DOUBLE_EQ(dl->getAnimationInterval(), 0.5);
    const auto frames = director->getTotalFrames();
    stepper.step();
    EXPECT_EQ(director->getTotalFrames(), frames);
}

TEST(DirectorDefaultsTest, DefaultsComeFromTheConfiguration) {
    ASSERT_EQ(Director::peekInstance(), nullptr);
    struct Case {
        const char* projection;
        Director::Projection expected;
    };
    for (const Case& c : {Case{"2d", Director::PROJECTION_2D}, Case{"custom", Director::PROJECTION_CUSTOM},
                          Case{"3d", Director::PROJECTION_3D}, Case{"sideways", Director::PROJECTION_3D}}) {
        Configuration::getInstance()->setValue("engine.gl.projection", Value(c.projection));
        Configuration::getInstance()->setValue("engine.fps", Value(30));
        Director* director = Director::getInstance();
        EXPECT_EQ(director->getProjection(), c.expected) << c.projection;
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
        EXPECT_FALSE(director->isDisplayStats());
        director->end();
        director->mainLoop();
        EXPECT_EQ(Director::peekInstance(), nullptr);
    }
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

TEST(DirectorLogTest, LoggingNeverCreatesTheDirector) {
    ASSERT_EQ(Director::peekInstance(), nullptr);
    testing::internal::CaptureStderr();
    log("no director here");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST(DirectorLogTest, TheDirectorsConsoleHearsLogLinesWhileItLives) {
    Director* director = Director::getInstance();
    EXPECT_EQ(getLogSink(), static_cast<LogSink*>(director->getConsole()));
    director->end();
    director->mainLoop();
    EXPECT_EQ(getLogSink(), static_cast<LogSink*>(nullptr));
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

TEST(DirectorDefaultsTest, TexturePixelFormatFollowsTheConfiguration) {
    ASSERT_EQ(Director::peekInstance(), nullptr);
    struct Case {
        const char* text;
        Texture2D::PixelFormat expected;
    };
    for (const Case& c :
         {Case{"rgba4444", Texture2D::PixelFormat::RGBA4444}, Case{"rgba5551", Texture2D::PixelFormat::RGB5A1},
          Case{"bgr", Texture2D::PixelFormat::RGB5A1},  // unknown text changes nothing
          Case{"rgba8888", Texture2D::PixelFormat::RGBA8888}}) {
        Configuration::getInstance()->setValue("engine.texture.pixel_format_for_png", Value(c.text));
        Director* director = Director::getInstance();
        EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), c.expected) << c.text;
        director->end();
        director->mainLoop();
    }
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// The frame loop waits instead of stepping only while the director is at
// rest: the last frame kept its picture and nothing that can change the
// next one is waiting. Each case sets one such thing going on a director
// at rest, and must take it out of rest; stopped again, it rests.
TEST_F(DirectorTest, ItIsAtRestOnlyWhileNothingCanChangeTheNextFrame) {
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(200, 0, 0, 255), 100, 100));
    director->runWithScene(scene);
    EXPECT_FALSE(director->isAtRest()) << "a scene waits to be set";
    stepper.step(2);
    EXPECT_FALSE(director->isAtRest()) << "the last frame drew";
    stepper.step();
    ASSERT_TRUE(director->isAtRest());

    Ticker ticker;
    Node* mover = Node::create();
    Node* paused = Node::create();
    paused->retain();
    Scheduler* scheduler = director->getScheduler();
    ActionManager* actions = director->getActionManager();
    struct Case {
        const char* what;
        std::function<void()> start;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"a running action", [&] { actions->addAction(MoveBy::create(1.0f, Vec2(5, 0)), mover, false); },
         [&] { actions->removeAllActionsFromTarget(mover); }},
        {"a timer", [&] { scheduler->schedule(static_cast<SEL_SCHEDULE>(&Ticker::tick), &ticker, 5.0f, false); },
         [&] { scheduler->unscheduleAllForTarget(&ticker); }},
        {"a per-frame update", [&] { scheduler->schedulePerFrame([](float) {}, &ticker, 0, false); },
         [&] { scheduler->unscheduleAllForTarget(&ticker); }},
        {"a function queued for the main thread", [&] { scheduler->performOnMainThread([] {}); },
         [&] { stepper.step(2); }},
        {"a listener of every frame", [&] { listenTo(Director::EVENT_AFTER_DRAW); },
         [&] { director->getEventDispatcher()->removeCustomEventListeners(Director::EVENT_AFTER_DRAW); }},
        {"the statistics", [&] { director->setDisplayStats(true); },
         [&] {
             director->setDisplayStats(false);
             stepper.step(2);
         }},
        {"a scene change", [&] { director->replaceScene(Scene::create()); }, [&] { stepper.step(3); }},
    };
    for (const Case& c : cases) {
        c.start();
        EXPECT_FALSE(director->isAtRest()) << c.what;
        c.stop();
        EXPECT_TRUE(director->isAtRest()) << c.what << " stopped";
    }
    // Paused work never runs: the director rests beside it.
    actions->addAction(MoveBy::create(1.0f, Vec2(5, 0)), paused, true);
    scheduler->schedulePerFrame([](float) {}, paused, 0, true);
    EXPECT_TRUE(director->isAtRest());
    actions->removeAllActionsFromTarget(paused);
    scheduler->unscheduleAllForTarget(paused);
    paused->release();

    // The time the loop waits at rest is no game time: what input starts
    // then gets an ordinary frame's delta, not the whole wait. The frame
    // tick asks through the display link, right before it waits.
    const std::function<double()>& restTest = engine::platform::FrameTick::getInstance()->getRestTest();
    ASSERT_TRUE(restTest && restTest() > 0.0);
    stepper.clock().advance(30.0);
    stepper.tickWithoutTime();
    EXPECT_NEAR(director->getDeltaTime(), director->getAnimationInterval(), 1e-4);
}

// The loop at rest gives the time it waited to what runs quietly: a node
// whose only action is a long wait before a call rests (no visit) through
// the wait, and the call comes on the frame it comes on when every frame is
// stepped. Moves of a node that is not drawn are quiet too; a drawn one's
// are not.
TEST_F(DirectorTest, TheLoopRestsThroughAWaitAndTheCallAfterItComesOnTime) {
    auto* scene = RecordingScene::create("still");
    director->runWithScene(scene);
    stepper.step(3);

    // The tick in real time, its clock the director's: it moves only while
    // the tick waits.
    class ClockedPacer : public engine::platform::FrameTick::Pacer {
    public:
        explicit ClockedPacer(ManualClock& clock) : _clock(clock) {}
        double now() override { return _time; }
        void sleepUntil(double until) override {
            if (until <= _time) return;
            _clock.advance(until - _time);
            _time = until;
        }

    private:
        ManualClock& _clock;
        double _time = 100.0;
    } pacer(stepper.clock());
    auto* tick = engine::platform::FrameTick::getInstance();
    tick->setPacer(&pacer);
    tick->setAnimationInterval(director->getAnimationInterval());
    const std::function<double()> restTest = tick->getRestTest();

    struct Played {
        unsigned calledAt = 0;
        int visits = 0;
    };
    auto play = [&](bool rests, bool hiddenMover) {
        tick->setRestTest(rests ? restTest : nullptr);
        Played played;
        Node* node = Node::create();
        scene->addChild(node);
        Node* mover = Node::create();
        mover->setVisible(!hiddenMover);
        scene->addChild(mover);
        mover->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
        const unsigned start = director->getTotalFrames();
        const int visits = scene->visits;
        // Half a frame past a whole number of them: the frame it ends in
        // does not hang on how the frames' times round.
        node->runAction(
            Sequence::create(DelayTime::create(1.0f + 0.5f / 60.0f),
                             CallFunc::create([&] { played.calledAt = director->getTotalFrames() - start; }), nullptr));
        tick->startMainLoop();
        EXPECT_EQ(tick->run(90), 90);
        tick->stopMainLoop();
        played.visits = scene->visits - visits;
        node->removeFromParent();
        mover->removeFromParent();
        return played;
    };
    const Played everyFrame = play(false, true);
    const Played rested = play(true, true);
    const Played drawnMover = play(true, false);
    tick->setRestTest(restTest);
    tick->setPacer(nullptr);

    // Every frame but the opening one, which only starts the clock.
    EXPECT_GE(everyFrame.visits, 89);
    ASSERT_GT(everyFrame.calledAt, 55u);
    EXPECT_EQ(rested.calledAt, everyFrame.calledAt);
    // The frames that start the actions, the call's and the one after it.
    EXPECT_LE(rested.visits, 6);
    // A drawn node moving keeps the loop stepping until it stops.
    EXPECT_EQ(drawnMover.calledAt, everyFrame.calledAt);
    EXPECT_GE(drawnMover.visits, 30);
    EXPECT_LT(drawnMover.visits, 45);
}
