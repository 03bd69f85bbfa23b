#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/PixelBox.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"

namespace engine {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class FrameSignature;
struct FramePrint;
class GLViewProtocol;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The process-wide owner of the frame: the GL view, the running scene and
// the scene stack, the scheduler, the action manager, the event
// dispatcher, the renderer and the texture cache.
class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum Projection { PROJECTION_2D = 0, PROJECTION_3D = 1, PROJECTION_CUSTOM = 2 };
    enum MatrixStackType { MATRIX_STACK_MODELVIEW = 0, MATRIX_STACK_PROJECTION = 1, MATRIX_STACK_TEXTURE = 2 };

    // Creates the director on first use.
    static Director* getInstance();
    // The director if one exists; never creates it.
    static Director* peekInstance();

    ~Director() override;
    virtual bool init();

    // Scenes
    void runWithScene(Scene* scene);
    // While a transition runs, a scene other than the one it hands over
    // waits until the hand-over and then replaces that scene; a wish of a
    // later frame replaces an earlier one that still waits.
    // One change a frame: of the changes asked for in one frame (two
    // fingers on two buttons, a tap and a key, two timers) the first
    // stands, and a later one is refused, its scene let go unshown (its
    // cleanup, and its transition's incoming scene's). Returns whether the
    // scene is the one the director will show (asked again, it still is).
    bool replaceScene(Scene* scene);
    // Whether a scene change was asked for in this frame and has not been
    // made yet: another one asked for now would be refused. A caller with
    // work to do for its change (data to reset, a scene to build) asks this
    // first. Once made (the new scene entered), the scene may ask for
    // another in that frame.
    bool isSceneChangeAsked() const { return _sceneAsked != nullptr && _sceneAskedFrame == _totalFrames; }
    Scene* getRunningScene() const { return _runningScene.get(); }
    Scene* getNextScene() const { return _nextScene; }
    const Vector<Scene*>& getSceneStack() const { return _scenesStack; }
    // Whether the scene being replaced will be cleaned up.
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // Lifecycle
    void end() { _purgeDirector = true; }
    // Whether end() was asked for and the purge of the next step is due.
    bool isEndRequested() const { return _purgeDirector; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Animation (the display link)
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;
    double getAnimationInterval() const { return _animationInterval; }

    // One frame: input, timers and actions, then the visit of the scene.
    // What the visit queued is drawn and presented only when its signature
    // (FrameSignature: everything the commands would draw with) differs
    // from that of the picture on screen, or cannot be told; otherwise the
    // picture on screen is kept, as it is what this frame would draw.
    void drawScene();
    // Whether the last frame drew and presented its picture (false: it kept
    // the one on screen, which is still the current picture).
    bool isFrameDrawn() const { return _frameDrawn; }
    // Skipping unchanged frames is on unless ENGINE_DRAW_EVERY_FRAME=1 is
    // set; off, every frame is drawn and presented (to compare with, or to
    // debug a picture that seems stale).
    void setSkipsUnchangedFrames(bool skips) { _skipsUnchangedFrames = skips; }
    // A frame that draws draws only the part of the window its changed
    // commands can touch (each command's old and new rectangles), with the
    // scissor test set to it, where the surface keeps the last picture in
    // the buffer drawn next (GLViewProtocol::keepsLastPicture). Whole
    // frames when ENGINE_DRAW_WHOLE_FRAMES=1 or ENGINE_DRAW_EVERY_FRAME=1
    // is set, or when asked here.
    void setDrawsWholeFrames(bool whole) { _drawsWholeFrames = whole; }
    // Whether the last frame drew only a part of the window, and that part
    // in surface pixels.
    bool isFrameDrawnInPart() const { return _frameDrawnInPart; }
    const PixelBox& getDrawnPart() const { return _drawnPart; }
    // The picture on screen is gone (a window uncovered): the next frame
    // draws whatever it shows, and a stopped director draws it at its next
    // step without letting time pass.
    void forgetShownPicture();

    // The check of kept frames, for tests: with a handler set, every frame
    // that would keep its picture is drawn anyway (not presented) and read
    // back, and a picture that differs from the one kept calls the handler
    // with the frame's number (getTotalFrames() once it counts). A frame
    // drawn in part is drawn whole as well, and a difference between the
    // two pictures is reported the same way. Process-
    // wide, so that a test program sets it once for every director.
    using KeptFrameFault = void (*)(std::uint32_t frame);
    // Answers the handler set before.
    static KeptFrameFault setKeptFrameCheck(KeptFrameFault onFault);
    static bool checksKeptFrames();
    // Draws the running scene once more as it stands: no time passes, no
    // input is read, no scene change happens and nothing is presented. For
    // reading back a frame that was first drawn where nobody sees it (an
    // off-screen surface that fills only part of ordinary frames).
    void redrawScene();
    float getDeltaTime() const { return _deltaTime; }
    std::uint32_t getTotalFrames() const { return _totalFrames; }

    // How much game time can pass before something new comes (input, a
    // function queued from another thread, a wake) with no frame's picture
    // changing: 0 unless the last frame kept a picture it could describe,
    // and no scheduled update or timer of a target that is not paused, no
    // scene change or end waiting, no listener of the per-frame events, no
    // texture request open and no statistics shown; then the time the
    // running actions stay quiet (ActionManager::getQuietTime: a wait, a
    // sequence before its next part, a timeline before its next keyframe,
    // a node that is not drawn moving), infinity when none runs.
    virtual float getQuietTime() const;
    // Whether a step now would change nothing: quiet for more than a
    // frame. The frame loop then waits instead of visiting the scene
    // (DisplayLink::setRestTest), as long as the quiet time lasts, and
    // hands the frames it waited through back (passRestedFrames), so what
    // runs quietly keeps its time. Under the kept-frame check, every frame
    // that starts at rest is stepped anyway and must make no scheduled
    // call, step no action that was not quiet through it and change no
    // scene, or the check's handler hears of it. (Its picture is not
    // asked: a test may move a node between frames, where only input and
    // other threads reach in a program, and both end a rest.)
    virtual bool isAtRest() const;
    // The frames a loop at rest waited through, each an interval of game
    // time: what runs quietly is updated, and the frames count, with no
    // visit and no draw. Stops early, dropping the rest, once the quiet
    // time would not cover the next one.
    virtual void passRestedFrames(int frames);

    // GL view, window and projection
    GLViewProtocol* getOpenGLView() const { return _openGLView.get(); }
    void setOpenGLView(GLViewProtocol* view);
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    void setGLDefaultValues();
    Vec2 convertToGL(const Vec2& point) const;
    // The GL view reports a new design resolution here.
    void onDesignResolutionChanged();

    // Matrix stacks
    void initMatrixStack();
    void resetMatrixStack() { initMatrixStack(); }
    void pushMatrix(MatrixStackType type);
    // pushMatrix then loadMatrix, copying the matrix once: every node's
    // visit does this.
    void pushMatrix(MatrixStackType type, const Mat4& mat);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    Mat4 getMatrix(MatrixStackType type) const;
    std::size_t getMatrixStackDepth(MatrixStackType type) const;
    Mat4 getClipTransform() const;

    // Statistics
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    // Rebuilds the on-screen statistics for the current window and scale.
    void createStatsLabel();
    unsigned getStatsLabelBuilds() const { return _statsLabelBuilds; }
    // Where the statistics stand: `position` in points from the visible
    // area's lower-left corner, and which point of the rows' dark backing
    // is put there, from (0, 0) its lower-left corner (the default, with
    // the visible area's corner) to (1, 1) its upper-right. A game puts
    // them where they hide none of its controls.
    void setStatsPosition(const Vec2& position, const Vec2& anchor = Vec2::ZERO);
    // The three rows, bottom up: frame rate, draw calls, vertices. Null
    // until a GL view is set.
    LabelAtlas* getFPSLabel() const { return _FPSLabel.get(); }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel.get(); }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel.get(); }

    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode.get(); }

    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache.get(); }
    Console* getConsole() const { return _console; }

protected:
    Director();

    void setDefaultValues();
    void calculateDeltaTime();
    // Clears the colour, and the depth and stencil only when a draw may have
    // written depth since their last clear.
    void clearFrame();
    // Visits the scene, the notification node and the statistics into the
    // renderer's queues, the model-view pushed (the caller pops it after
    // drawing or dropping them).
    void visitFrame(bool countsAsFrame);
    // The frame's signature, of what the renderer's queues hold now and of
    // the surface, size and projection it is drawn through; described is
    // false when some command could not say what it draws.
    std::uint64_t describeFrame(bool& described);
    // Tells the renderer where the frame lies on the surface (its digest,
    // the surface's size, the window's pixels), when in whole pixels.
    void placeFrame(std::uint64_t frame);
    // Whether the frame just described may draw only a part of the window,
    // and which (the renderer and the view are told), from what it draws
    // and what the picture on screen was drawn from.
    bool choosePart(bool described);
    // Draws and presents the scene as it stands, no time passing: for a
    // stopped director whose picture on screen was lost.
    void presentStill();
    // Draws the frame just visited, into the part chosen (inPart) or whole,
    // after what the checks compare it with.
    void drawFrame(bool inPart);
    // Reads back the picture the frame drew (the bound framebuffer, whole).
    void readPicture(std::vector<std::uint8_t>& out) const;
    void setNextScene();
    friend class TransitionScene;
    // The change itself, with no frame rule: what replaceScene does once it
    // has taken the wish, and the hand-over of a transition that has ended
    // (its own end, not a second wish).
    void changeScene(Scene* scene);
    void waitForTransition(Scene* scene);
    void dropSceneAfterTransition();
    void purgeDirector();
    // Asked right before the frame loop would wait: the quiet time
    // (getQuietTime) when it is more than a frame, the saves asked for
    // written, else 0. The wait's frames come back through
    // passRestedFrames, and the frame after them gets an ordinary delta.
    double restFor();
    // What isAtRest asks besides the actions.
    bool onlyActionsCanChangeTheFrame() const;
    void restartClockAfterRest();
    // The check of a frame that starts at rest (see isAtRest): what it
    // must leave as it found.
    bool beginRestCheck();
    void endRestCheck();
    void showStats();
    // Queues the statistics labels as they stand.
    void visitStats();
    void releaseStatsLabels();
    // Puts the rows and their backing where setStatsPosition asked.
    void placeStats();
    void initTextureCache();
    void destroyTextureCache();
    std::vector<Mat4>* stackFor(MatrixStackType type);
    const std::vector<Mat4>* stackFor(MatrixStackType type) const;

    // Matrices are handed out by value, so a stack may move as it grows.
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _purgeDirector = false;
    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.0f;
    RefPtr<GLViewProtocol> _openGLView;
    RefPtr<TextureCache> _textureCache;
    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;
    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    unsigned _statsLabelBuilds = 0;
    RefPtr<LabelAtlas> _FPSLabel;
    RefPtr<LabelAtlas> _drawnBatchesLabel;
    RefPtr<LabelAtlas> _drawnVerticesLabel;
    Vec2 _statsPosition;
    Vec2 _statsAnchor;
    bool _paused = false;
    std::uint32_t _totalFrames = 0;
    bool _frameDrawn = false;
    bool _skipsUnchangedFrames = true;
    std::unique_ptr<FrameSignature> _signature;
    // The signature of the picture on screen, when it has one.
    std::uint64_t _shownSignature = 0;
    bool _hasShownSignature = false;
    // What the picture on screen was drawn from, command by command, and
    // what the frame being made draws.
    // What the picture on screen and the frame being made draw, command by
    // command (engine/render/Damage.h).
    std::unique_ptr<FramePrint> _shownPrint;
    std::unique_ptr<FramePrint> _framePrint;
    bool _hasShownPrint = false;
    bool _drawsWholeFrames = false;
    bool _frameDrawnInPart = false;
    PixelBox _drawnPart;
    // The checks a test program turns on (setKeptFrameCheck), called at
    // each step of a frame (FrameCheck.h).
    class FrameCheck;
    std::unique_ptr<FrameCheck> _frameCheck;
    std::uint32_t _frames = 0;
    float _secondsPerFrame = 0.0f;
    bool _restedBeforeFrame = false;
    // What a frame that starts at rest found, under the check.
    std::uint64_t _restCallsMade = 0;
    std::uint64_t _restStepsMade = 0;
    std::uint64_t _restFunctionsQueued = 0;
    const Scene* _restScene = nullptr;
    RefPtr<Scene> _runningScene;
    Scene* _nextScene = nullptr;
    RefPtr<Scene> _sceneAfterTransition;
    // The last change asked for, until it is made, and its frame (its
    // _totalFrames); only compared, never followed.
    const Scene* _sceneAsked = nullptr;
    std::uint32_t _sceneAskedFrame = 0;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    TimeOfDay* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;
    Projection _projection = PROJECTION_3D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    RefPtr<Node> _notificationNode;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
};

// The director driven by the window shell's frame tick.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;
    // Stopped (in the background) with the picture on screen, the step
    // does nothing at all.
    bool isAtRest() const override;
    float getQuietTime() const override;
    void passRestedFrames(int frames) override;

    bool isInvalid() const { return _invalid; }

protected:
    friend class Director;
    bool _invalid = false;
};

}  // namespace engine
