#pragma once

#include "engine/core/Macros.h"
#include "engine/core/Ref.h"
#include "engine/render/GLProgram.h"

namespace engine {

// A program with the uniform and attribute values a node draws with. This
// first version only holds its program; uniform values and the state cache
// arrive with the renderer and keep getGLProgram.
class GLProgramState : public Ref {
public:
    static GLProgramState* create(GLProgram* glprogram) {
        auto* state = new (std::nothrow) GLProgramState(glprogram);
        if (state) state->autorelease();
        return state;
    }
    ~GLProgramState() override { ENGINE_SAFE_RELEASE(_glprogram); }

    GLProgram* getGLProgram() const { return _glprogram; }

private:
    explicit GLProgramState(GLProgram* glprogram) : _glprogram(glprogram) { ENGINE_SAFE_RETAIN(_glprogram); }

    GLProgram* _glprogram = nullptr;
};

}  // namespace engine
