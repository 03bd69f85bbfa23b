#pragma once

namespace engine {

// Sorts and draws the render commands that nodes queue during a visit.
// This first version has no commands to draw yet: the batching renderer
// replaces it behind the same interface.
class Renderer {
public:
    Renderer() = default;
    ~Renderer() = default;

    // Creates the GL buffers once a GL context exists.
    void initGLView() { _glReady = true; }
    // Draws everything queued for this frame and empties the queues.
    void render() { ++_frames; }
    void clean() {}

    bool isGLReady() const { return _glReady; }
    unsigned getRenderedFrames() const { return _frames; }
    unsigned getDrawnBatches() const { return 0; }
    unsigned getDrawnVertices() const { return 0; }

private:
    bool _glReady = false;
    unsigned _frames = 0;
};

}  // namespace engine
