/*
 * Builds a program state the first time a program is asked for and hands the same one to later
 * callers. The map owns one reference to each state, given back when the cache is emptied or
 * destroyed; callers get a plain pointer and must retain it to keep the state beyond that.
 */
#include "engine/render/GLProgramStateCache.h"

#include "engine/render/GLProgramState.h"

namespace engine {

namespace {
GLProgramStateCache* g_stateCache = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (g_stateCache == nullptr) g_stateCache = new GLProgramStateCache();
    return g_stateCache;
}

void GLProgramStateCache::destroyInstance() {
    GLProgramStateCache* cache = g_stateCache;
    g_stateCache = nullptr;
    delete cache;
}

GLProgramStateCache::~GLProgramStateCache() { removeAllGLProgramStates(); }

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (program == nullptr) return nullptr;
    auto it = _states.find(program);
    if (it != _states.end()) return it->second;

    GLProgramState* state = new GLProgramState();
    // A failed state is not stored, so the next request for the same program tries again.
    if (!state->init(program)) {
        state->release();
        return nullptr;
    }
    // The cache's reference replaces the creation reference.
    _states.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeAllGLProgramStates() {
    for (auto& entry : _states) entry.second->release();
    _states.clear();
}

}  // namespace engine
