#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

// How the design canvas is fitted into the frame.
enum class ResolutionPolicy : int {
    EXACT_FIT = 0,     // stretch each axis to fill the frame
    NO_BORDER = 1,     // one scale that fills the frame; the canvas's edges may be cut
    SHOW_ALL = 2,      // one scale that shows the whole canvas; bars may appear
    FIXED_HEIGHT = 3,  // the height fills the frame; the canvas width follows the frame
    FIXED_WIDTH = 4,   // the width fills the frame; the canvas height follows the frame
    NO_POLICY = 5,
};

// Maps the platform's drawing surface onto the game's design canvas: the
// frame size in pixels, the design resolution in points, the scales and the
// viewport that a resolution policy derives from them. The platform
// implements it; the director holds one and keeps a reference to it.
class GLViewProtocol : public Ref {
public:
    GLViewProtocol();
    virtual ~GLViewProtocol();
    GLViewProtocol(const GLViewProtocol&) = delete;
    GLViewProtocol& operator=(const GLViewProtocol&) = delete;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // A frame that drew nothing new: the picture on screen stays as it is
    // and nothing is presented (the back buffer of a window swapped whole
    // is then undefined).
    virtual void keepFrame() {}
    // Whether the buffer the next frame is drawn into holds the picture
    // last presented, so that a frame may draw only what changed: false
    // unless the surface says so.
    virtual bool keepsLastPicture() { return false; }
    virtual void setIMEKeyboardState(bool open) = 0;

    // Called once per frame; nothing to poll by default.
    virtual void pollInputEvents();

    virtual const Size& getFrameSize() const;
    // Sets both the frame size and the design size; scales and viewport
    // stay until the next design resolution.
    virtual void setFrameSize(float width, float height);

    // The part of the design canvas that is on screen.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when a side is 0. FIXED_WIDTH and FIXED_HEIGHT may change the
    // other side of the design size to match the frame's shape.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;

    // Viewport and scissor boxes in design points. A clip turns the
    // scissor test on with enableScissor and off with disableScissor, and
    // every box it sets stays within the frame's box, when there is one.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    void enableScissor();
    void disableScissor();

    // The frame being drawn draws only within this box of surface pixels
    // (what changed since the picture on screen): the scissor test is on
    // with it, and the clear and every clip's box go through it. Until
    // clearFrameScissor, which turns the test off.
    void setFrameScissor(int x, int y, int width, int height);
    void clearFrameScissor();
    bool hasFrameScissor() const { return _frameScissorOn; }
    // For the present: the box of surface pixels that holds every frame
    // box set since the last call, which it forgets. False when none was:
    // a frame drawn without one may have changed any pixel.
    bool takeFrameBoxes(int box[4]);

    // For a draw outside any clip that shows only part of what it covers:
    // draws go only into the pixels of this rectangle of design points
    // (within the frame's box, when there is one) until endPartScissor.
    // Each edge goes to the nearest pixel edge on its own, so rectangles
    // that share an edge share it in pixels too: no pixel in two of them,
    // none between them.
    void setPartScissor(const Rect& part);
    void endPartScissor();

    virtual void setViewName(const std::string& viewName);
    const std::string& getViewName() const { return _viewName; }

    // Raw touches: a count, the platform's identity of each touch and its
    // position in surface pixels with the origin at the top left. They become
    // engine touches in design points, one touch event per call. Five touches
    // can be down at once; a further one is ignored until a slot frees, and
    // identities that are not down are ignored by move, end and cancel.
    virtual void handleTouchesBegin(int num, std::intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, std::intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, std::intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, std::intptr_t ids[], float xs[], float ys[]);

    // Cancels every touch that is down, where it last was: for when the
    // platform stops reporting them (the window lost focus, say).
    void cancelAllTouches();

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Told after every design resolution that took effect, so that the
    // director can adopt the design size as its window size and redo its
    // projection. One observer for the process; an empty function clears it.
    using DesignResolutionObserver = std::function<void(GLViewProtocol*)>;
    static void setDesignResolutionObserver(DesignResolutionObserver observer);

protected:
    void updateDesignResolutionSize();
    // The end and cancel reports share everything but the event code.
    void handleTouchesOfEndOrCancel(int code, int num, std::intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;            // the frame, in pixels
    Size _designResolutionSize;  // in points
    Rect _viewPortRect;          // in pixels
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;

private:
    // The scissor box between these pixel edges, within the frame's box
    // when there is one.
    void setScissorEdges(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top);

    bool _frameScissorOn = false;
    int _frameScissor[4] = {0, 0, 0, 0};
    // The frame boxes set since takeFrameBoxes: left, bottom, right, top.
    bool _frameBoxesSet = false;
    int _frameBoxes[4] = {0, 0, 0, 0};
    bool _clipOn = false;  // a clip's scissor, within the frame's box
};

}  // namespace engine
