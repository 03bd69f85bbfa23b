#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/FrameGate.h"
#include "engine/core/GLWorkerContext.h"
#include "engine/core/Types.h"
#include "engine/render/GL.h"

namespace engine {

// Makes the GL driver build the shader variants the renderer's draws need
// before the game first draws with them. A driver builds a variant of a
// program for each blend state and texture format it is drawn with, on that
// first draw, and with its shader cache empty that takes tens of
// milliseconds: a fade or a scene's first frame would stall on it. Here each
// variant gets one draw of a single pixel at the framebuffer's lower-left
// corner, in the quad layout the renderer uses; the frame that follows
// clears it.
//
// The work can be spread over frames (step() with a time budget) so that a
// screen that shows nothing yet, such as the splash, absorbs it. Needs the
// GL context current; main thread only.
//
// A build from nothing cannot be split, and one alone can take longer than
// a frame may. Given a worker context, the warm-up first draws every
// variant there, on a thread of its own, with programs of its own built
// from the same sources: the driver builds each variant on that thread and
// keeps it in its shader cache, where the screen's context then finds it.
// The steps here follow behind the worker, drawing only what it has drawn,
// so that the screen's context still holds every variant at the end (and
// builds them itself, as before, where the driver keeps no cache).
class ShaderWarmup {
public:
    // Where a draw's vertices come from. The driver builds the vertex stage
    // for the exact layout of the attributes, so each is warmed as drawn.
    enum class Vertices {
        // The renderer's quads: position, byte colour and texture
        // coordinates interleaved in a buffer object.
        QUADS,
        // A colour layer's corners: positions and float colours in arrays
        // of client memory, one after the other.
        COLOR_ARRAYS,
    };

    struct Variant {
        const char* programKey;
        BlendFactors blend;
        // The format of the texture it samples: GL_RGBA, GL_RGB (pictures
        // without alpha) or GL_ALPHA (the labels' glyphs). The driver's
        // variant depends on it.
        GLenum textureFormat;
        // The texture's sides: the driver builds apart for a width or a
        // height that is not a power of two, as most pictures' are.
        GLsizei textureWidth = 1;
        GLsizei textureHeight = 1;
        Vertices vertices = Vertices::QUADS;
        // Drawn with the blend of two stacked shades drawn as one (the
        // blend constant weighs the colour): the driver builds apart for it.
        bool stackedShades = false;
    };

    // Every program the engine's nodes pick, with each blend mode it is
    // drawn in, each texture format it samples and the vertex layout it is
    // drawn from; first those a game's first scenes draw (a colour layer
    // fading, pictures of any size), so that the worker has them ready
    // first.
    static const std::vector<Variant>& variants();
    // How many of variants(), from the first, are those a game's first
    // scenes draw.
    static std::size_t firstScenesVariantCount();

    ShaderWarmup() = default;
    ~ShaderWarmup();
    ShaderWarmup(const ShaderWarmup&) = delete;
    ShaderWarmup& operator=(const ShaderWarmup&) = delete;

    // Starts the worker thread on the context, which it makes current,
    // uses and closes there. False, with nothing started, for a null
    // context or a warm-up that has already begun. The worker makes and
    // fills its buffer and textures, and deletes them and closes its
    // context, in turns of the gate (the director's by default; null for
    // none): the driver, filling a store, reads what every context's
    // drawing holds, and the screen's frees that as a frame starts. Its
    // builds and draws fill no store, and run beside the frames, which is
    // what it is for; so does taking up its context, which in a window
    // takes 20 ms, too long for a frame to wait.
    bool startWorker(std::unique_ptr<GLWorkerContext> context, FrameGate* gate = &FrameGate::mainLoop());

    // Draws the next variants until budgetSeconds have passed, at least one
    // if one is ready (with a worker running, those it has drawn); true once
    // every variant has been drawn.
    bool step(double budgetSeconds);
    // Waits for the worker, if any, and draws every variant left (up to
    // the limit of limitSteps()).
    void runAll();
    // Has the steps draw only the first count variants on this context
    // (a worker still draws them all, into the driver's cache): each step
    // still loads what it draws from that cache, and a variant a driver
    // without one builds from nothing is more than a frame can absorb;
    // the rest is found in the cache when a scene first draws it.
    void limitSteps(std::size_t count) { _stepLimit = count; }
    bool done() const { return _next >= std::min(_stepLimit, variants().size()); }
    std::size_t drawn() const { return _next; }
    // Lets a warm-up's worker run on after its owner is done with it (a
    // splash that ends before a slow machine's worker does): the screen's
    // context then finds what the worker built in the driver's cache when
    // it first draws with it. Stopping a worker waits for the variant it is
    // building, which is what a frame must not do. One warm-up is kept; a
    // warm-up without a running worker is destroyed at once. Main thread.
    static void park(std::unique_ptr<ShaderWarmup> warmup);
    // Stops and destroys the parked warm-up: before the screen's context
    // goes, with it current.
    static void endParked();

    // Variants the worker has drawn so far.
    std::size_t drawnByWorker() const { return _workerDrawn.load(); }

private:
    void createObjects();
    void drawVariant(const Variant& variant);
    // The driver writes a build to its cache a moment after making it, on
    // a thread of its own; the steps leave it this long before they look.
    static constexpr double kCacheWriteSeconds = 0.25;

    // How many variants step() may draw by now.
    std::size_t ready();
    void runWorker();
    // Asks the worker to stop after the variant it is drawing and waits.
    void stopWorker();

    std::size_t _next = 0;
    std::size_t _stepLimit = static_cast<std::size_t>(-1);
    bool _created = false;
    GLuint _buffer = 0;
    // One texture for each format and size the variants sample.
    std::vector<GLuint> _textures;

    std::unique_ptr<GLWorkerContext> _workerContext;
    FrameGate* _frameGate = nullptr;
    std::thread _worker;
    std::atomic<std::size_t> _workerDrawn{0};
    // When the worker finished each variant (steady clock, nanoseconds).
    std::vector<std::atomic<long long>> _workerDrawnAt;
    std::atomic<bool> _workerEnded{false};
    std::atomic<bool> _workerStopRequested{false};
};

}  // namespace engine
