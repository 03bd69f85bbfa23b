#pragma once

namespace engine {

// A GL context of its own for one worker thread. A worker context shares no
// objects with the screen's context: work that only has to reach the driver
// (its shader builds, say) runs on it while the main thread goes on drawing.
// It draws into a small target of the screen's colour, depth and stencil
// formats, so that what the driver builds for its draws is what it would
// build for the same draws on the screen. An upload context shares the
// screen's objects instead: what it makes (textures, say) the screen can
// use once it is finished.
//
// Made on the main thread by the GL view; everything else happens on the
// worker thread, and the object is destroyed after that thread has ended.
class GLWorkerContext {
public:
    virtual ~GLWorkerContext() = default;

    // Creates the context and makes it current on the calling thread with
    // its target bound. False, with a log line, when it cannot.
    virtual bool makeCurrent() = 0;
    // Releases the context from the calling thread and destroys it with
    // everything it owns. Safe to call again, or without makeCurrent().
    virtual void close() = 0;

protected:
    GLWorkerContext() = default;
    GLWorkerContext(const GLWorkerContext&) = delete;
    GLWorkerContext& operator=(const GLWorkerContext&) = delete;
};

}  // namespace engine
