#pragma once

// Helpers for the action tests: an interval action that writes what it is
// asked to do into a shared journal, and a log sink that keeps log lines.

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"

namespace actiontest {

using Journal = std::vector<std::string>;

inline std::string number(float t) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(t));
    return text;
}

// Journals "<name>.start", "<name>.update(<t>)", "<name>.step",
// "<name>.stop" and "<name>.dead". Its reverse is named "<name>'".
class Probe : public engine::ActionInterval {
public:
    static Probe* create(const std::string& name, float duration, Journal* journal) {
        auto* probe = new (std::nothrow) Probe(name, journal);
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    ~Probe() override { note("dead"); }

    Probe* clone() const override { return create(_name, _duration, _journal); }
    Probe* reverse() const override { return create(_name + "'", _duration, _journal); }
    void startWithTarget(engine::Node* target) override {
        ActionInterval::startWithTarget(target);
        note("start");
    }
    void stop() override {
        note("stop");
        ActionInterval::stop();
        if (onStop) onStop();
    }
    void update(float t) override {
        note("update(" + number(t) + ")");
        if (onUpdate) onUpdate(t);
    }

    // Run after journaling, from inside the step or stop.
    std::function<void(float)> onUpdate;
    std::function<void()> onStop;

    const std::string& name() const { return _name; }
    // Stops journaling, for probes that outlive their journal.
    void silence() { _journal = nullptr; }

private:
    Probe(std::string name, Journal* journal) : _name(std::move(name)), _journal(journal) {}
    void note(const std::string& what) {
        if (_journal != nullptr) _journal->push_back(_name + "." + what);
    }

    std::string _name;
    Journal* _journal;
};

// A CallFunc that journals "<name>" when it runs, then runs an optional hook.
inline engine::CallFunc* mark(const std::string& name, Journal* journal, std::function<void()> hook = {}) {
    return engine::CallFunc::create([=] {
        journal->push_back(name);
        if (hook) hook();
    });
}

using testing_support::LogCapture;

inline engine::ReleasePool* pool() { return engine::ReleasePoolStack::getInstance()->getCurrentPool(); }

}  // namespace actiontest
