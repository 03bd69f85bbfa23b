#pragma once

namespace engine {

class Node;
class Ref;

// Script engine kinds; a node takes its script type from the installed
// engine, 0 (none) when there is none, which is always the case here.
enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua, kScriptTypeJavascript };

// The interface an optional script engine implements. No engine is ever
// installed in this system; the interface exists so that the object model
// and the node can test for one.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    // Called from ~Ref while this engine is installed: drop the script
    // object bound to the dying native object.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Drops a script handler (a node's update handler, for example).
    virtual void removeScriptHandler(int handler) {}
    // A node's lifecycle event (enter, exit, transition finished, exit
    // transition started, cleanup); non-zero when the engine handled it.
    virtual int sendNodeEvent(Node* /*node*/, int /*event*/) { return 0; }
    // A node's update handler, once per frame.
    virtual int executeSchedule(int /*handler*/, float /*dt*/, Node* /*node*/) { return 0; }
};

// The process-wide holder of one script engine pointer, null from creation.
class ScriptEngineManager {
public:
    // Created with a null engine on first use.
    static ScriptEngineManager* getInstance();
    // Deletes the installed engine, if any, and the holder.
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Takes ownership; the previous engine, if any, is deleted. While an
    // engine is installed, ~Ref informs it through
    // engine::detail::setScriptObjectRemover.
    void setScriptEngine(ScriptEngineProtocol* scriptEngine);
    // Deletes the installed engine and leaves the holder empty.
    void removeScriptEngine();

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace engine
