#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GLViewProtocol.h"
#include "engine/core/RefPtr.h"

namespace engine {

namespace platform {
class GLSurface;
struct SurfaceBox;
class InputScript;
class InputScriptPlayer;
struct SurfaceEvent;
}  // namespace platform

// The GL view on this platform: a GL surface (a window or an off-screen
// buffer, the "platform view") fitted to the design canvas.
class GLView : public GLViewProtocol {
public:
    // Wraps a surface, taking over the caller's reference to it. The frame
    // and design size become the surface's size in pixels. Null for a null
    // surface.
    static GLView* createWithEAGLView(platform::GLSurface* surface);

    // The view as this platform's GL view (the director holds it as the
    // protocol); null for null or for a view of another kind.
    static GLView* from(GLViewProtocol* view);

    // A window when a display is available (and ENGINE_HEADLESS does not ask
    // otherwise), else an off-screen view. Sized by ENGINE_FRAME_SIZE,
    // 640 x 1136 by default or when the GL cannot draw a frame of the size
    // it asks for. The name is the window's title.
    static GLView* create(const std::string& viewName);
    // An off-screen view whatever the display, sized as create() sizes it.
    static GLView* createOffScreen();

    static GLView* createHeadless(int width, int height);
    static GLView* createWindowed(const std::string& name, int width, int height);

    bool initWithEAGLView(platform::GLSurface* surface);

    // Stops the frame tick and lets the surface go.
    void end() override;
    bool isOpenGLReady() override;
    // Presents, only the part the frame boxes set since the last present
    // hold when any was set (GLViewProtocol::takeFrameBoxes). Under the
    // kept-frame check (Director::setKeptFrameCheck) what the window then
    // shows is read back from outside the GL and compared with the picture
    // drawn; a difference is reported as the check reports its own.
    void swapBuffers() override;
    // Runs the before-present calls, then presents nothing.
    void keepFrame() override;
    bool keepsLastPicture() override;
    // Starts or stops platform text entry; nothing happens off screen.
    void setIMEKeyboardState(bool open) override;
    // Pumps the window's events and the input script's: remembers a quit
    // request, asks the application about a close request (see
    // Application::applicationShouldClose), fits the canvas to a window of a
    // new size (the whole canvas shown, its aspect kept), turns focus
    // changes into the application's background and foreground hooks,
    // pointers into touches, keys into keyboard events
    // (arrow keys also tilt the accelerometer, as a controller's stick
    // does), typed text into the text-input dispatcher; then lets the
    // accelerometer feed deliver its sample when one is due.
    void pollInputEvents() override;

    // Plays a script's input through the same paths as the window's, in
    // time with the director's clock from the next poll on.
    void playInputScript(platform::InputScript script);
    bool isInputScriptFinished() const;
    // Adds actions to the script being played (an empty one is started when
    // none is), timed from the same first poll: see InputScriptPlayer::append.
    void appendInputScript(const platform::InputScript& more);
    // Seconds of the script's time at the last poll: what an action must
    // come after to be handed out at a later one. 0 without a script.
    double getInputScriptTime() const;
    // When the script's next action falls due, in seconds of the director's
    // clock; infinity when none is left.
    double getNextScriptActionTime() const;
    // Whether the last poll handed anything on (a touch, a key, a focus
    // change): what it set off may show in the next frame, with no action
    // or update to say so, so a loop at rest steps it.
    bool handledInputAtLastPoll() const { return _handledInput; }

    // Called with every frame the director runs, just before it is shown,
    // whatever the director's events do: a scene transition turns the event
    // dispatcher off, and frame captures must go on through it. A frame the
    // director kept (Director::isFrameDrawn false) calls it too, with the
    // picture on screen unchanged (but the back buffer undefined in a window
    // swapped whole: GLSurface::keepsLastPicture).
    // Returns an id for removeBeforePresent.
    int addBeforePresent(std::function<void()> call);
    void removeBeforePresent(int id);
    // Whoever is called before every present wants every frame.
    bool hasBeforePresent() const { return !_beforePresent.empty(); }
    // The wall time spent in the surface's presents since the view was
    // made (a window's present waits for the display server), in
    // milliseconds: what a frame's timing subtracts to see what one cost.
    double getPresentMs() const { return _presentMs; }

    float getContentScaleFactor() const;
    bool makeCurrent();
    bool isQuitRequested() const { return _quitRequested; }
    platform::GLSurface* getSurface() const { return _surface.get(); }

protected:
    GLView() = default;
    ~GLView() override;

private:
    void handleSurfaceEvents(const std::vector<platform::SurfaceEvent>& events);
    void handlePointers(const std::vector<platform::SurfaceEvent>& events, std::size_t first, std::size_t last);
    void handleKey(const platform::SurfaceEvent& event);
    // The surface's size in pixels changed (a window resized): the frame
    // takes it and the design canvas is fitted in again.
    void fitToSurface();
    void updateTilt();
    void checkShownPicture(const platform::SurfaceBox& box);

    RefPtr<platform::GLSurface> _surface;
    // The check of presents: what the window shows, and what was drawn.
    std::vector<std::uint8_t> _shownPixels;
    std::vector<std::uint8_t> _drawnPixels;
    std::map<int, std::function<void()>> _beforePresent;
    int _nextBeforePresentId = 1;
    double _presentMs = 0.0;
    std::unique_ptr<platform::InputScriptPlayer> _scriptPlayer;
    // Arrow keys held (left, right, up, down) and the stick, for the tilt.
    bool _arrowsHeld[4] = {false, false, false, false};
    float _stickX = 0.0f;
    float _stickY = 0.0f;
    bool _quitRequested = false;
    bool _handledInput = false;
    // Foreground is only announced after a background, so that the focus a
    // window gets when it first opens is not taken for a return.
    bool _inBackground = false;
};

}  // namespace engine
