#pragma once

#include <unordered_map>

namespace engine {

class GLProgram;
class GLProgramState;

// One shared program state per program, for the nodes that ask for a
// program by key. Destroyed by the director's purge.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    ~GLProgramStateCache();

    // The cached state of the program, built on the first request; null
    // when the program is null or the state cannot be built.
    GLProgramState* getGLProgramState(GLProgram* program);
    void removeAllGLProgramStates();

private:
    GLProgramStateCache() = default;

    std::unordered_map<GLProgram*, GLProgramState*> _states;  // each retained once
};

}  // namespace engine
