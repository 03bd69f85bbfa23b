// Nodes that write what happens to them into a shared trace, for the node
// tree tests.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProtectedNode.h"
#include "support/LogCapture.h"

namespace nodetest {

using Trace = std::vector<std::string>;

// Records "<name>" for every draw and "<name>.<event>" for every lifecycle
// call, before the base class runs it.
template <class Base>
class Traced : public Base {
public:
    static Traced* create(const std::string& name, Trace* trace) {
        auto* node = new (std::nothrow) Traced();
        node->setName(name);
        node->_trace = trace;
        node->autorelease();
        return node;
    }

    void draw(engine::Renderer*, const engine::Mat4&, std::uint32_t) override { record(""); }
    void onEnter() override {
        record(".enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record(".finish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record(".exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        record(".exit");
        Base::onExit();
    }
    void cleanup() override {
        record(".cleanup");
        Base::cleanup();
    }

    // A timer the tests schedule to see pause, resume and cleanup.
    void tick(float) { ++ticks; }
    int ticks = 0;

private:
    void record(const char* event) {
        if (_trace) _trace->push_back(this->getName() + event);
    }
    Trace* _trace = nullptr;
};

using TracedNode = Traced<engine::Node>;
using TracedProtectedNode = Traced<engine::ProtectedNode>;

using testing_support::LogCapture;

// Only the entries of trace that end with suffix ("" keeps the draws).
inline Trace only(const Trace& trace, const std::string& suffix) {
    Trace result;
    for (const std::string& entry : trace) {
        bool isDraw = entry.find('.') == std::string::npos;
        if (suffix.empty() ? isDraw
                           : entry.size() > suffix.size() &&
                                 entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0) {
            result.push_back(entry);
        }
    }
    return result;
}

}  // namespace nodetest
