#include "engine/scene/Director.h"

#include <limits>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/DisplayLink.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Log.h"
#include "engine/core/Types.h"
#include "engine/core/UserDefault.h"
#include "engine/render/Damage.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramStateCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Console.h"
#include "engine/scene/FrameCheck.h"
#include "engine/scene/PurgeHooks.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionScene.h"
#include "engine/text/LabelAtlas.h"

namespace engine {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

namespace {
DisplayLinkDirector* g_sharedDirector = nullptr;
constexpr std::size_t kSceneStackReserve = 15;
constexpr double kPausedInterval = 1.0 / 4;

std::int64_t toMicros(const TimeOfDay& t) { return t.seconds * 1'000'000 + t.microseconds; }

// Lets go of a scene that no frame will run again: it exits when it was
// entered and is cleaned up, and a transition's own two scenes go with it,
// since nothing will hand them over any more; a scene holds its actions
// and timers, and through them itself, until its cleanup. A scene listed
// in done (kept, or let go already) is left alone.
void letSceneGo(Scene* scene, std::vector<const Scene*>& done) {
    if (scene == nullptr || std::find(done.begin(), done.end(), scene) != done.end()) return;
    done.push_back(scene);
    const RefPtr<Scene> hold(scene);
    auto* transition = dynamic_cast<TransitionScene*>(scene);
    // A transition cut short stops its effect first: its exit takes the
    // effect's layer out of the tree without a cleanup.
    if (transition != nullptr) scene->cleanup();
    if (scene->isRunning()) scene->onExit();
    if (transition == nullptr) {
        scene->cleanup();
        return;
    }
    letSceneGo(transition->getOutScene(), done);
    letSceneGo(transition->getInScene(), done);
}
}  // namespace

Director* Director::getInstance() {
    if (g_sharedDirector == nullptr) {
        auto* director = new (std::nothrow) DisplayLinkDirector();
        if (director == nullptr) return nullptr;
        director->_invalid = false;
        g_sharedDirector = director;
        director->init();
    }
    return g_sharedDirector;
}

Director* Director::peekInstance() { return g_sharedDirector; }

Director::Director() = default;

void Director::forgetShownPicture() {
    _hasShownSignature = false;
    _hasShownPrint = false;
    if (_frameCheck) _frameCheck->forgetShown();
}

bool Director::init() {
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _scenesStack.reserve(kSceneStackReserve);
    _signature = std::make_unique<FrameSignature>();
    _frameCheck = std::make_unique<FrameCheck>(*this);
    _shownPrint = std::make_unique<FramePrint>();
    _framePrint = std::make_unique<FramePrint>();
    const char* everyFrame = std::getenv("ENGINE_DRAW_EVERY_FRAME");
    _skipsUnchangedFrames = everyFrame == nullptr || std::strcmp(everyFrame, "1") != 0;
    const char* wholeFrames = std::getenv("ENGINE_DRAW_WHOLE_FRAMES");
    _drawsWholeFrames = wholeFrames != nullptr && std::strcmp(wholeFrames, "1") == 0;
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _frames = 0;
    _lastUpdate = new TimeOfDay();
    _paused = false;
    _purgeDirector = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = RefPtr<Scheduler>::adopt(new Scheduler());
    _actionManager = RefPtr<ActionManager>::adopt(new ActionManager());
    // Actions step before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager.get(), Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = RefPtr<EventDispatcher>::adopt(new EventDispatcher());
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();

    _renderer = new Renderer();
    _console = new Console();
    setLogSink(_console);

    // The window shell's frame tick drives this director while it lives.
    DisplayLink::setStep([] {
        if (g_sharedDirector) g_sharedDirector->mainLoop();
    });
    DisplayLink::setFrameCounter([] { return g_sharedDirector ? g_sharedDirector->getTotalFrames() : 0u; });
    DisplayLink::setRestTest([] { return g_sharedDirector != nullptr ? g_sharedDirector->restFor() : 0.0; });
    DisplayLink::setRestedFrames([](int frames) {
        if (g_sharedDirector != nullptr) g_sharedDirector->passRestedFrames(frames);
    });
    // The action manager is stepped every frame; whether it has anything to
    // step is asked of it.
    _scheduler->setUncountedTarget(_actionManager.get());
    // The GL view reports design-resolution changes here.
    GLViewProtocol::setDesignResolutionObserver([](GLViewProtocol*) {
        if (g_sharedDirector) g_sharedDirector->onDesignResolutionChanged();
    });
    return true;
}

Director::~Director() {
    // The console must stop receiving log lines before it goes away; other
    // threads may be logging right now.
    setLogSink(nullptr);

    // Released by hand, in this order: the scenes still unschedule and drop
    // their listeners as they go, so the scheduler, the action manager and
    // (after the renderer) the event dispatcher outlive them.
    releaseStatsLabels();
    _runningScene.reset();
    _sceneAfterTransition.reset();
    _notificationNode.reset();
    _scheduler.reset();
    // Nodes built but never run still hold this manager through their
    // actions, and it holds them.
    _actionManager->removeAllActions();
    _actionManager.reset();

    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    delete _renderer;
    delete _console;
    _eventDispatcher.reset();
    delete _lastUpdate;

    Configuration::destroyInstance();
    if (g_sharedDirector == this) g_sharedDirector = nullptr;
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("engine.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = fps > 0 ? 1.0 / fps : 1.0 / 60;
    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = PROJECTION_3D;
    } else if (projection == "2d") {
        _projection = PROJECTION_2D;
    } else if (projection == "custom") {
        _projection = PROJECTION_CUSTOM;
    } else {
        // Unknown text: keep the projection in force (3D from construction).
        log("Director: unknown projection '%s', keeping the current one", projection.c_str());
    }

    std::string pixelFormat = conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    bool pvrAlphaPremultiplied = conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Texture2D::setPVRImagesHavePremultipliedAlpha(pvrAlphaPremultiplied);
}

// ---------------------------------------------------------------- scenes

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::runWithScene: the scene must not be null");
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation();
}

bool Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::replaceScene: the scene must not be null");
        return false;
    }
    if (_scenesStack.empty()) {
        log("Director::replaceScene: no scene is running; use runWithScene first");
        return false;
    }
    if (scene == _nextScene || scene == _sceneAfterTransition.get()) return true;
    if (isSceneChangeAsked()) {
        // Both changes would run half: whatever the first one's caller
        // set up for its scene (the stage to play) is in place, and the
        // second scene would be built over it.
        log("Director::replaceScene: a scene change was asked for in this frame already; this one is refused");
        std::vector<const Scene*> kept{_runningScene.get(), _nextScene, _sceneAfterTransition.get()};
        if (auto* running = dynamic_cast<TransitionScene*>(_runningScene.get())) {
            kept.push_back(running->getOutScene());
            kept.push_back(running->getInScene());
        }
        letSceneGo(scene, kept);
        return false;
    }
    _sceneAsked = scene;
    _sceneAskedFrame = _totalFrames;
    changeScene(scene);
    return true;
}

void Director::changeScene(Scene* scene) {
    if (scene == _nextScene) return;

    // A running transition has entered its incoming scene and started the
    // outgoing one's exit; only its own end puts both in order again. Any
    // other scene waits for that end rather than cut it short half done.
    auto* transition = dynamic_cast<TransitionScene*>(_runningScene.get());
    if (transition != nullptr && scene != transition->getInScene()) {
        waitForTransition(scene);
        return;
    }

    if (_nextScene) {
        // The running scene stays: the dropped one may be a transition from it.
        std::vector<const Scene*> kept{_runningScene.get()};
        letSceneGo(_nextScene, kept);
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // replace() retains the new scene before it releases the old one, so
    // replacing the top scene with itself never frees it.
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::setNextScene() {
    bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene.get()) != nullptr;
    bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // A transition scene forwards the lifecycle to the scenes it joins.
    if (!newIsTransition && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
    }

    if (_nextScene == _sceneAsked) _sceneAsked = nullptr;
    _runningScene = _nextScene;
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    if (_sceneAfterTransition != nullptr && dynamic_cast<TransitionScene*>(_runningScene.get()) == nullptr) {
        const RefPtr<Scene> waiting = std::move(_sceneAfterTransition);
        // A transition asked for during another one was made with that one
        // as its outgoing scene; it starts from the scene handed over.
        auto* transition = dynamic_cast<TransitionScene*>(waiting.get());
        if (transition != nullptr && !transition->startFrom(_runningScene.get())) {
            log("Director: the scene that waited for the transition is running already");
            waiting->cleanup();
        } else {
            changeScene(waiting.get());
        }
    }
}

void Director::waitForTransition(Scene* scene) {
    if (scene == _sceneAfterTransition) return;
    log("Director::replaceScene: a transition runs; the scene follows once it has ended");
    RefPtr<Scene> waiting(scene);
    dropSceneAfterTransition();
    _sceneAfterTransition = std::move(waiting);
}

void Director::dropSceneAfterTransition() {
    if (_sceneAfterTransition == nullptr) return;
    // Never entered: its cleanup is all it has to hear. The scenes of the
    // transition running now are that one's to hand over.
    std::vector<const Scene*> kept{_runningScene.get(), _nextScene};
    if (auto* running = dynamic_cast<TransitionScene*>(_runningScene.get())) {
        kept.push_back(running->getOutScene());
        kept.push_back(running->getInScene());
    }
    letSceneGo(_sceneAfterTransition.get(), kept);
    _sceneAfterTransition = nullptr;
}

void Director::setNotificationNode(Node* node) { _notificationNode = node; }

// ------------------------------------------------------------- lifecycle

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    // Frames go on, slowly: the paused picture stays on screen, and a
    // frame that must draw it again (a window exposed) still comes.
    setAnimationInterval(kPausedInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);

    // Every scene still held goes now: the running one, one waiting for
    // the next frame, and those of a transition, entered or not.
    std::vector<const Scene*> gone;
    letSceneGo(_runningScene.get(), gone);
    letSceneGo(_nextScene, gone);
    if (_sceneAfterTransition != nullptr) letSceneGo(_sceneAfterTransition.get(), gone);
    _runningScene = nullptr;
    _nextScene = nullptr;
    _sceneAfterTransition = nullptr;
    _scenesStack.clear();

    stopAnimation();
    releaseStatsLabels();
    // What was autoreleased since the last frame belongs to this world: it
    // goes while the GL view and the caches it may still touch are there,
    // not with whatever drains the pool next (a freed atlas would make the
    // GL settings again, for nobody).
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    // The texture loader thread reads files through the file utilities:
    // it stops before they go, or it could bring them back (or use them
    // while they are destroyed).
    if (_textureCache) _textureCache->waitForQuit();

    // Process-wide caches and services are shut down here, in this order:
    // what the layers above registered hooks for (sprite frames, animations,
    // fonts, primitive drawing), the GL-program and program-state caches,
    // user defaults and file utilities. The user defaults go before the
    // file utilities: their last flush writes through them, which would
    // otherwise come back to life after the purge.
    runPurgeHooks();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    GLStateCache::invalidate();

    destroyTextureCache();

    if (_openGLView) {
        _openGLView->end();
        // end() has given up the platform side; drop our reference too so
        // the view object itself is not leaked.
        _openGLView = nullptr;
    }

    release();
}

// ------------------------------------------------------------- the frame

void Director::calculateDeltaTime() {
    TimeOfDay now;
    if (!Clock::get()->now(now)) {
        log("Director: could not read the time of day");
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        float dt = static_cast<float>(now.seconds - _lastUpdate->seconds) +
                   static_cast<float>(now.microseconds - _lastUpdate->microseconds) / 1000000.0f;
        _deltaTime = dt > 0 ? dt : 0;
    }
    *_lastUpdate = now;
}

// Clearing the depth and stencil buffer is a fill of every pixel, as long
// as the colour's, and a frame of sprites never reads it: it is cleared only
// after a draw with the depth test on (which alone writes depth) since the
// last clear. The stencil goes with the depth: the two share one buffer, and
// clearing only the depth half costs a software rasteriser a pass over
// every pixel where clearing both is one fill. Stencil bits alone never ask
// for a clear: a clipping layout clears its own bit over the whole screen
// before it draws its mask, so no bit is read in a frame that did not write
// it.
//
// The colour is left as it is when an opaque draw of the frame paints every
// pixel of the window and the window is the whole surface (no bars beside
// the canvas): every pixel is then written twice otherwise, and on a
// software rasteriser a fill of the whole surface is a real share of a
// frame.
void Director::clearFrame() {
    const bool depth = GLStateCache::takeDepthWritten();
    if (!depth && _openGLView && _renderer->coversWindow()) {
        // Without a resolution policy the canvas is the surface and no
        // viewport rectangle is worked out.
        const Rect& viewport = _openGLView->getViewPortRect();
        const Size& surface = _openGLView->getFrameSize();
        const bool noPolicy = !(viewport.size.width > 0.0f && viewport.size.height > 0.0f);
        if (noPolicy || (viewport.origin.x <= 0.0f && viewport.origin.y <= 0.0f &&
                         viewport.getMaxX() >= surface.width && viewport.getMaxY() >= surface.height)) {
            return;
        }
    }
    _renderer->noteClear();
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) {
        // A clear goes through the depth write mask, which draws leave off
        // (writes are on only for a draw that asks for them).
        glDepthMask(GL_TRUE);
        glClear(mask | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        return;
    }
    glClear(mask);
}

void Director::visitFrame(bool countsAsFrame) {
    pushMatrix(MATRIX_STACK_MODELVIEW);
    if (_runningScene) {
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        if (countsAsFrame) _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    if (countsAsFrame && _displayStats) {
        showStats();
    } else {
        // The statistics as last shown: a second drawing is no frame of its own.
        visitStats();
    }
}

void Director::redrawScene() {
    // Drawn whole, perhaps into another buffer than the one shown (an
    // off-screen surface's corner): the next frame draws whole as well.
    _hasShownPrint = false;
    visitFrame(false);
    clearFrame();
    _renderer->render();
    popMatrix(MATRIX_STACK_MODELVIEW);
}

void Director::readPicture(std::vector<std::uint8_t>& out) const {
    // The bound framebuffer's colour store: a surface's own (the frame's
    // size) or a framebuffer object's render buffer, which may be smaller.
    GLint width = 0;
    GLint height = 0;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLint type = GL_NONE;
    if (framebuffer != 0) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    }
    if (type == GL_RENDERBUFFER) {
        GLint renderbuffer = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    } else if (_openGLView) {
        width = static_cast<GLint>(_openGLView->getFrameSize().width);
        height = static_cast<GLint>(_openGLView->getFrameSize().height);
    }
    out.assign(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4, 0);
    if (out.empty()) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

std::uint64_t Director::describeFrame(bool& described) {
    FrameSignature& signature = *_signature;
    signature.reset();
    signature.beginPart();
    signature.add(static_cast<const void*>(_openGLView.get()));
    if (_openGLView) {
        signature.add(_openGLView->getFrameSize());
        signature.add(_openGLView->getViewPortRect());
        signature.add(_openGLView->getScaleX());
        signature.add(_openGLView->getScaleY());
    }
    signature.add(_winSizeInPoints);
    signature.add(_contentScaleFactor);
    signature.add(getMatrix(MATRIX_STACK_PROJECTION));
    signature.add(_projection);
    _framePrint->frame = signature.endPart();
    placeFrame(_framePrint->frame);
    _renderer->describe(signature);
    _framePrint->commands = _renderer->getCommandPrints();
    described = !signature.isUndescribed();
    return signature.digest();
}

void Director::placeFrame(std::uint64_t frame) {
    if (!_openGLView) return;
    // The window's pixels on the surface, whole ones only: a picture of the
    // frame's bottom draws is drawn back texel for pixel (Backdrop.h).
    const Size& surface = _openGLView->getFrameSize();
    Rect window = _openGLView->getViewPortRect();
    if (!(window.size.width > 0.0f && window.size.height > 0.0f)) window = Rect(Vec2::ZERO, surface);
    const auto whole = [](float value, int& out) {
        out = static_cast<int>(std::lround(value));
        return std::fabs(value - static_cast<float>(out)) < 1e-3f;
    };
    FramePlace place;
    place.frame = frame;
    if (!whole(surface.width, place.surfaceWidth) || !whole(surface.height, place.surfaceHeight) ||
        !whole(window.origin.x, place.window.x) || !whole(window.origin.y, place.window.y) ||
        !whole(window.size.width, place.window.width) || !whole(window.size.height, place.window.height)) {
        return;
    }
    const PixelBox& box = place.window;
    if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || box.x + box.width > place.surfaceWidth ||
        box.y + box.height > place.surfaceHeight) {
        return;
    }
    _renderer->setFramePlace(place);
}

bool Director::choosePart(bool described) {
    _frameDrawnInPart = false;
    if (_drawsWholeFrames || !_skipsUnchangedFrames || _displayStats) return false;
    if (!described || !_hasShownPrint || !_openGLView || _projection == PROJECTION_CUSTOM) return false;
    if (!_openGLView->keepsLastPicture()) return false;
    Rect world;
    if (!changedArea(*_shownPrint, *_framePrint, world)) return false;
    const Size& surface = _openGLView->getFrameSize();
    const int width = static_cast<int>(surface.width);
    const int height = static_cast<int>(surface.height);
    const PixelBox box = pixelsOf(world, _openGLView->getScaleX(), _openGLView->getScaleY(),
                                  _openGLView->getViewPortRect().origin, width, height);
    if (!worthDrawingInPart(box, width, height, !_renderer->coversWindow())) return false;
    _drawnPart = box;
    _frameDrawnInPart = true;
    _openGLView->setFrameScissor(box.x, box.y, box.width, box.height);
    _renderer->setDrawnPart(world, box);
    return true;
}

void Director::presentStill() {
    visitFrame(false);
    bool described = false;
    const std::uint64_t digest = describeFrame(described);
    clearFrame();
    _renderer->render();
    popMatrix(MATRIX_STACK_MODELVIEW);
    _shownSignature = digest;
    _hasShownSignature = described;
    *_shownPrint = *_framePrint;
    _hasShownPrint = described;
    _frameCheck->readShown();
    _openGLView->swapBuffers();
}

void Director::drawScene() {
    calculateDeltaTime();
    if (_deltaTime < FLT_EPSILON) return;

    if (_openGLView) _openGLView->pollInputEvents();

    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    if (_nextScene) setNextScene();

    // The frame is visited whether or not it draws: what it would draw
    // decides, in this one place, and nothing that changes the picture has
    // to say so. Besides the commands, the signature holds what the whole
    // frame is drawn through: the surface, its size and the projection.
    visitFrame(true);
    bool described = false;
    const std::uint64_t digest = describeFrame(described);
    const bool unchanged = described && _hasShownSignature && digest == _shownSignature;
    // The statistics change with every frame they count.
    _frameDrawn = !_skipsUnchangedFrames || _displayStats || !unchanged;
    if (_frameDrawn) {
        drawFrame(choosePart(described));
    } else {
        _frameDrawnInPart = false;
        _frameCheck->drawKept();
        _renderer->clean();
    }
    popMatrix(MATRIX_STACK_MODELVIEW);

    // A kept frame counts as a frame: it is a refresh of the display that
    // shows the current picture, on time. So game time, the frames a run
    // is asked for, the game's waits of a frame and the time uniform of
    // programs advance alike whether a frame drew or kept its picture, and
    // a run plays the same frames with skipping on or off.
    ++_totalFrames;
    if (_frameDrawn) {
        _shownSignature = digest;
        _hasShownSignature = described;
        _shownPrint->frame = _framePrint->frame;
        _shownPrint->commands.swap(_framePrint->commands);
        _hasShownPrint = described;
    }
    _frameCheck->afterFrame(_totalFrames, _frameDrawn);

    // Saves asked for while this frame was made reach the file before the
    // frame is shown: a process that dies once it is on screen loses none.
    UserDefault::writeAskedSaves();
    if (_openGLView) {
        if (_frameDrawn) {
            _openGLView->swapBuffers();
        } else {
            _openGLView->keepFrame();
        }
    }

    if (_displayStats) {
        TimeOfDay now;
        if (Clock::get()->now(now)) {
            _secondsPerFrame = static_cast<float>(toMicros(now) - toMicros(*_lastUpdate)) / 1000000.0f;
        }
    }
}

void Director::drawFrame(bool inPart) {
    _frameCheck->beforeDrawn(inPart);
    clearFrame();
    _renderer->render();
    if (inPart) _openGLView->clearFrameScissor();
    _eventDispatcher->dispatchEvent(_eventAfterDraw);
}

// ----------------------------------------------------------------- rest

bool Director::onlyActionsCanChangeTheFrame() const {
    if (_purgeDirector || _nextScene != nullptr || _sceneAfterTransition != nullptr || _nextDeltaTimeZero) return false;
    if (_console != nullptr && _console->hasDirectorWork()) return false;
    // The last frame kept a picture it could tell apart: the next one, with
    // nothing moving, would keep it too.
    if (_frameDrawn || !_hasShownSignature || _displayStats) return false;
    if (_textureCache != nullptr && _textureCache->getPendingRequestCount() > 0) return false;
    // Someone who listens to every frame wants every frame.
    for (const char* event : {EVENT_AFTER_UPDATE, EVENT_AFTER_VISIT, EVENT_AFTER_DRAW}) {
        if (_eventDispatcher->hasEventListener(event)) return false;
    }
    return true;
}

float Director::getQuietTime() const {
    if (!onlyActionsCanChangeTheFrame()) return 0.0f;
    // Paused, the scheduler is not updated: nothing it holds runs.
    if (_paused) return std::numeric_limits<float>::infinity();
    if (_scheduler->hasWorkBesides(_actionManager.get())) return 0.0f;
    return _actionManager->getQuietTime();
}

bool Director::isAtRest() const { return getQuietTime() > static_cast<float>(_animationInterval); }

double Director::restFor() {
    const float quiet = getQuietTime();
    if (!(quiet > static_cast<float>(_animationInterval))) return 0.0;
    // A save asked for by input handled before the wait reaches the file
    // now, not after it.
    UserDefault::writeAskedSaves();
    _restedBeforeFrame = true;
    return quiet;
}

void Director::passRestedFrames(int frames) {
    const auto dt = static_cast<float>(_animationInterval);
    for (int i = 0; i < frames; ++i) {
        // Asked afresh each frame: what was quiet for the whole wait still
        // is, unless something came meanwhile; then the frames left are
        // dropped, as frames missed in real time are.
        if (!(getQuietTime() > dt)) return;
        _deltaTime = dt;
        if (!_paused) {
            _scheduler->update(dt);
            _eventDispatcher->dispatchEvent(_eventAfterUpdate);
        }
        ++_totalFrames;
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

void Director::restartClockAfterRest() {
    _restedBeforeFrame = false;
    TimeOfDay now;
    if (!Clock::get()->now(now)) return;
    // Nothing ran while the loop waited, so nothing missed that time; what
    // the input that ended the wait starts gets the delta of an ordinary
    // frame, not the whole wait.
    const auto micros = toMicros(now) - static_cast<std::int64_t>(_animationInterval * 1e6);
    _lastUpdate->seconds = micros / 1'000'000;
    _lastUpdate->microseconds = micros % 1'000'000;
}

bool Director::beginRestCheck() {
    if (!isAtRest()) return false;
    // The frame loop reads input before it asks (the step's own poll then
    // finds nothing new): input is what ends a rest, not work missed.
    if (_openGLView) _openGLView->pollInputEvents();
    if (!isAtRest()) return false;
    _restCallsMade = _scheduler->getCallsMade();
    // Quiet steps are what a rest passes; only the others are faults.
    _actionManager->setJudgesSteps(true);
    _restStepsMade = _actionManager->getLoudStepsMade();
    _restFunctionsQueued = _scheduler->getFunctionsQueued();
    _restScene = _runningScene.get();
    return true;
}

void Director::endRestCheck() {
    _actionManager->setJudgesSteps(false);
    // Another thread queued work meanwhile: that wakes the loop.
    if (_scheduler->getFunctionsQueued() != _restFunctionsQueued) return;
    const char* what = nullptr;
    if (_scheduler->getCallsMade() != _restCallsMade) what = "made a scheduled call";
    else if (_actionManager->getLoudStepsMade() != _restStepsMade)
        what = "stepped an action that was not quiet";
    else if (_runningScene.get() != _restScene || _nextScene != nullptr)
        what = "changed the scene";
    if (what == nullptr) return;
    _frameCheck->fault(_totalFrames, (std::string("started at rest and ") + what).c_str());
}

// ------------------------------------------------ GL view and projection

void Director::setOpenGLView(GLViewProtocol* view) {
    if (view == _openGLView || view == nullptr) return;

    Configuration::getInstance()->gatherGPUInfo();

    _openGLView = view;
    // Nothing is known of the new surface's depth and stencil, and it holds
    // no picture of ours (a view made where another was freed may even share
    // its address).
    GLStateCache::markDepthWritten();
    forgetShownPicture();

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    _renderer->initGLView();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

void Director::onDesignResolutionChanged() {
    if (_openGLView == nullptr) return;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void Director::setGLDefaultValues() {
    GLStateCache::blendFunc(BlendFactors::PREMULTIPLIED_ALPHA.src, BlendFactors::PREMULTIPLIED_ALPHA.dst);
    glDisable(GL_DEPTH_TEST);
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    // A window without area has no projection; dividing by it would fill the
    // matrices with NaN that then poison every transform.
    const bool hasArea = size.width > 0 && size.height > 0;

    if (_openGLView) _openGLView->setViewPortInPoints(0, 0, size.width, size.height);

    switch (projection) {
        case PROJECTION_2D: {
            if (!hasArea) break;
            loadIdentityMatrix(MATRIX_STACK_PROJECTION);
            Mat4 orthoMatrix;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
            multiplyMatrix(MATRIX_STACK_PROJECTION, orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_MODELVIEW);
            break;
        }
        case PROJECTION_3D: {
            if (!hasArea) break;
            float zeye = size.height / 1.1566f;
            Mat4 matrixPerspective, matrixLookup;
            loadIdentityMatrix(MATRIX_STACK_PROJECTION);
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
            multiplyMatrix(MATRIX_STACK_PROJECTION, matrixPerspective);
            Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0.0f),
                up(0.0f, 1.0f, 0.0f);
            Mat4::createLookAt(eye, center, up, &matrixLookup);
            multiplyMatrix(MATRIX_STACK_PROJECTION, matrixLookup);
            loadIdentityMatrix(MATRIX_STACK_MODELVIEW);
            break;
        }
        case PROJECTION_CUSTOM:
        default: break;
    }

    _projection = projection;
    GLStateCache::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

Vec2 Director::convertToGL(const Vec2& point) const {
    Mat4 transform = getClipTransform();
    Mat4 transformInv = transform.getInversed();

    // Depth of the z = 0 plane in clip space.
    float zClip = transform.m[14] / transform.m[15];

    Size glSize = _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
    if (glSize.width <= 0 || glSize.height <= 0) return Vec2::ZERO;
    Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1);

    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    if (glCoord.w == 0) return Vec2::ZERO;
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

// --------------------------------------------------------- matrix stacks

std::vector<Mat4>* Director::stackFor(MatrixStackType type) {
    switch (type) {
        case MATRIX_STACK_MODELVIEW: return &_modelViewMatrixStack;
        case MATRIX_STACK_PROJECTION: return &_projectionMatrixStack;
        case MATRIX_STACK_TEXTURE: return &_textureMatrixStack;
    }
    return nullptr;
}

const std::vector<Mat4>* Director::stackFor(MatrixStackType type) const {
    return const_cast<Director*>(this)->stackFor(type);
}

void Director::initMatrixStack() {
    for (auto type : {MATRIX_STACK_MODELVIEW, MATRIX_STACK_PROJECTION, MATRIX_STACK_TEXTURE}) {
        auto* stack = stackFor(type);
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

void Director::pushMatrix(MatrixStackType type) {
    if (auto* stack = stackFor(type); stack && !stack->empty()) stack->push_back(stack->back());
}

void Director::pushMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = stackFor(type); stack && !stack->empty()) stack->push_back(mat);
}

void Director::popMatrix(MatrixStackType type) {
    // Never pop the last matrix: every stack keeps its base.
    if (auto* stack = stackFor(type); stack && stack->size() > 1) stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (auto* stack = stackFor(type); stack && !stack->empty()) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = stackFor(type); stack && !stack->empty()) stack->back() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = stackFor(type); stack && !stack->empty()) stack->back() = stack->back() * mat;
}

Mat4 Director::getMatrix(MatrixStackType type) const {
    const auto* stack = stackFor(type);
    return stack && !stack->empty() ? stack->back() : Mat4::IDENTITY;
}

std::size_t Director::getMatrixStackDepth(MatrixStackType type) const {
    const auto* stack = stackFor(type);
    return stack ? stack->size() : 0;
}

Mat4 Director::getClipTransform() const {
    return getMatrix(MATRIX_STACK_PROJECTION) * getMatrix(MATRIX_STACK_MODELVIEW);
}

// --------------------------------------------------------- texture cache

void Director::initTextureCache() { _textureCache = RefPtr<TextureCache>::adopt(new TextureCache()); }

void Director::destroyTextureCache() {
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache = nullptr;
    }
}

// ------------------------------------------------- DisplayLinkDirector

void DisplayLinkDirector::startAnimation() {
    if (!Clock::get()->now(*_lastUpdate)) {
        log("Director: could not read the time of day");
    }
    _invalid = false;
    DisplayLink::setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

float DisplayLinkDirector::getQuietTime() const {
    if (!_invalid) return Director::getQuietTime();
    return isAtRest() ? std::numeric_limits<float>::infinity() : 0.0f;
}

void DisplayLinkDirector::passRestedFrames(int frames) {
    // Stopped, no time passes.
    if (!_invalid) Director::passRestedFrames(frames);
}

bool DisplayLinkDirector::isAtRest() const {
    if (!_invalid) return Director::isAtRest();
    if (_purgeDirector || (_console != nullptr && _console->hasDirectorWork())) return false;
    return _hasShownSignature || !_runningScene || !_openGLView;
}

void DisplayLinkDirector::mainLoop() {
    // Console directives run even while paused or stopped.
    if (_console) _console->runDirectorWork();
    if (_purgeDirector) {
        _purgeDirector = false;
        purgeDirector();
    } else if (_invalid) {
        // Stopped (the game in the background): no time passes, but a
        // window uncovered meanwhile shows the game's picture again at
        // once rather than whatever covered it.
        if (!_hasShownSignature && _runningScene && _openGLView) presentStill();
    } else {
        if (_restedBeforeFrame) restartClockAfterRest();
        const bool restChecked = checksKeptFrames() && beginRestCheck();
        drawScene();
        if (restChecked) endRestCheck();
        // A frame that drew nothing may still have asked for a save.
        UserDefault::writeAskedSaves();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace engine
