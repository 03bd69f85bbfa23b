#pragma once

#include <chrono>
#include <functional>

namespace engine {
class GLView;
}

namespace engine::platform {

class GLSurface;

// The process-wide display-link caller: it calls the per-frame step (the
// director's main-loop step, registered at start-up) once per frame, no more
// often than the animation interval allows. Main thread only.
class FrameTick {
public:
    // Where the tick reads time and how it waits, in seconds on a monotonic
    // scale; tests install one that moves only when the tick sleeps.
    class Pacer {
    public:
        virtual ~Pacer() = default;
        virtual double now() = 0;
        virtual void sleepUntil(double time) = 0;
        // At rest: waits until `time`, or less when a wake comes (or, with a
        // window's surface given, an event of the window system).
        virtual void waitForEvent(double time, GLSurface* window);
    };

    static FrameTick* getInstance();
    static void destroyInstance();

    // Seconds between two steps; values that are not positive and finite
    // are ignored (they would make the loop spin).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _interval; }

    void startMainLoop() { _running = true; }
    void stopMainLoop() { _running = false; }
    bool isRunning() const { return _running; }

    void setStep(std::function<void()> step) { _step = std::move(step); }
    // The step as set, so that a caller can wrap it (to time each frame, say).
    const std::function<void()>& getStep() const { return _step; }
    // How many frames the step has drawn so far (the director's total). With
    // it, run() knows the opening step that only starts the director's clock
    // (a zero time step, nothing drawn) from a frame; see run().
    void setFrameCounter(std::function<unsigned()> counter) { _frameCounter = std::move(counter); }
    // For how many seconds of game time the step would change nothing
    // (DisplayLink::setRestTest); asked only right before the tick would
    // wait on it.
    void setRestTest(std::function<double()> test) { _restTest = std::move(test); }
    const std::function<double()>& getRestTest() const { return _restTest; }
    // Told the whole slots each rest took (DisplayLink::setRestedFrames).
    void setRestedFrames(std::function<void(int)> passed) { _restedFrames = std::move(passed); }
    // Any thread: the next slot steps, even at rest, and a wait for an
    // event ends now.
    static void wake();

    // The view whose input is pumped and whose context is made current
    // before every step, and whose quit
    // request ends run(). Not retained: a view detaches itself when it ends
    // or dies. detachView does nothing unless the view is the attached one.
    void attachView(GLView* view) { _view = view; }
    void detachView(GLView* view);
    GLView* getAttachedView() const { return _view; }

    // At rest (the rest test gives more than a slot of quiet time, in real
    // time, with no wake pending, the accelerometer off, nobody called
    // before each present and the input script's next action further than
    // a slot away), run() steps no frame: it waits for the next window
    // event, a wake, the script's next action, the end of its frames or
    // the last slot the quiet time covers, in waits of a tenth of a second
    // at most (each ends with the view's input read and the test asked
    // again, so that a quit signal or a window gone is seen). The slots
    // waited through count as frames run, as refreshes that showed the
    // same picture, and go back to the step's owner (setRestedFrames) as
    // game time. Game time (setFixedStep) never rests: its frames and what
    // a script sees in them stay exactly those of every run.
    //
    // Drives frames in real time (or game time, see setFixedStep) until the
    // loop is stopped, the attached view reports a quit request or the
    // director has been asked to end (either also stops the loop, before the
    // step: the director's tear-down is then the caller's next main-loop
    // step), or maxFrames steps have run (0 or less: no limit).
    // Returns at once when the loop was never started. Missed frames are
    // dropped, not made up in a burst. Returns the number of steps run.
    // When the run's first step draws nothing (the director's clock was
    // just started), that step is not counted, and in real time the next
    // one comes at once rather than an interval later: so maxFrames frames
    // are drawn, and the first of them as early as it can be.
    int run(int maxFrames = 0);

    // One frame now, whatever the interval: prepares the view, calls the step.
    void stepOnce();

    // When the current (or last) frame began, on the wall clock: before its
    // input was pumped. Taps are handled while input is pumped, and what a
    // tap sets off (a talk opening, a close-up built) belongs to the frame it
    // delays, so whoever times frames starts here rather than at the step.
    std::chrono::steady_clock::time_point getFrameStart() const { return _frameStart; }
    // Wall time run() spent waiting for frames' slots since the last call.
    // A paced or real-time run waits so as not to run ahead of the
    // display: whoever times frames from one present to the next takes
    // this out, as no frame's work.
    std::chrono::steady_clock::duration takeWaited();

    // Null restores real time. Not owned.
    void setPacer(Pacer* pacer);

    // Game time in place of real time, for unattended runs that must give
    // the same result on every run: the tick paces itself by, and installs
    // as the director's clock, a clock that moves only when the tick would
    // wait. Nothing sleeps; each frame comes at once and advances the clock
    // by exactly one animation interval (to the microsecond). Off restores
    // real time and the system clock.
    //
    // Unpaced, each frame also waits for the texture loader to be idle and
    // makes every picture it has decoded into a texture at once: frames
    // come far sooner than the loader's wall-time work, and what the game
    // shows (a loading scene's wait, say) would otherwise depend on how fast
    // the machine is. So a script plays the same frames on any machine.
    //
    // Paced, game time still moves by one interval a frame, but frames also
    // keep to slots an interval apart on the wall clock, as a display's
    // refreshes would pace them (a frame that runs past its slot delays the
    // slots after it: no burst to catch up). A benchmark run
    // then plays the same frames as an unpaced one while whatever works
    // beside the frames (a loader thread during a timed wait) has the wall
    // time a player's run gives it.
    void setFixedStep(bool fixed, bool paced = false);
    bool isFixedStep() const;
    bool isPaced() const;

private:
    FrameTick();

    // Pumps the attached view's input and makes its context current.
    void prepareFrame();
    // Unpaced game time: the frame waits for the texture loader.
    void keepLoaderInPace();
    // At rest in the slot that began at `slot`: waits as run() says and
    // answers how many whole slots passed; -1 when not at rest.
    int rest(double slot, int framesLeft);

    bool quitRequested() const;

    double _interval = 1.0 / 60.0;
    bool _running = false;
    std::function<void()> _step;
    std::function<unsigned()> _frameCounter;
    std::function<double()> _restTest;
    std::function<void(int)> _restedFrames;
    GLView* _view = nullptr;
    Pacer* _pacer;
    std::chrono::steady_clock::time_point _frameStart{};
    std::chrono::steady_clock::duration _waited{};
};

// The process-wide accelerometer feed. The window shell turns arrow keys and
// a controller's stick into a tilt, and an input script gives whole samples;
// while the feed is enabled, update() hands the sample held now to the
// acceleration listeners once per interval.
class AccelerometerFeed {
public:
    static AccelerometerFeed* getInstance();

    // Enabling starts a new cadence: the next update delivers at once.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Seconds between samples; values that are not positive and finite are ignored.
    void setInterval(float seconds);
    float getInterval() const { return _interval; }

    // A device tilted by x and y (in g, each clamped to [-1, 1]) lying face
    // up: z completes a sample of length 1.
    void setTilt(double x, double y);
    // A whole sample in g, held until the next one.
    void setSample(double x, double y, double z);
    double getZ() const { return _z; }

    // Time in seconds on any steady scale. Dispatches one acceleration event
    // through the director when enabled and an interval has passed since the
    // last one (missed intervals are dropped, not made up). Returns whether
    // it did.
    bool update(double now);

private:
    bool _enabled = false;
    float _interval = 1.0f / 60.0f;
    bool _restart = true;
    double _next = 0.0;
    double _x = 0.0;
    double _y = 0.0;
    double _z = -1.0;
};

}  // namespace engine::platform
