/*
 * Owns one script engine and connects it to dying objects: while an engine is installed, ~Ref
 * reaches it through forwardRemoval, and every removal cuts that link before deleting the engine.
 */
#include "engine/core/ScriptEngineManager.h"

#include "engine/core/Ref.h"

namespace engine {

namespace {
ScriptEngineManager* g_scriptEngineManager = nullptr;

void forwardRemoval(Ref* object) {
    // Does not go through getInstance, which would create a manager just to find no engine in it.
    if (g_scriptEngineManager == nullptr) return;
    if (ScriptEngineProtocol* engine = g_scriptEngineManager->getScriptEngine()) {
        engine->removeScriptObjectByObject(object);
    }
}
}  // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (g_scriptEngineManager == nullptr) {
        g_scriptEngineManager = new ScriptEngineManager();
    }
    return g_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    delete g_scriptEngineManager;
    g_scriptEngineManager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* scriptEngine) {
    // Going on with the same engine would delete it and then install the dead pointer.
    if (scriptEngine == _scriptEngine) return;
    removeScriptEngine();
    _scriptEngine = scriptEngine;
    if (_scriptEngine != nullptr) {
        detail::setScriptObjectRemover(&forwardRemoval);
    }
}

void ScriptEngineManager::removeScriptEngine() {
    // Stop forwarding first: the engine's own objects may be Refs.
    detail::setScriptObjectRemover(nullptr);
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

}  // namespace engine
