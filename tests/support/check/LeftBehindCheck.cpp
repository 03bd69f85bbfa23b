// Linked into the game's test program: what a test made is gone when the
// test ends, whatever runs after it. Every engine and game object (scenes,
// nodes, actions, timers, listeners, textures, the director itself) is told
// to a registry as it is made and as it goes; once a test and its fixture
// are over, an object the test made that still lives fails it, named by its
// class. What a process-wide instance makes as it is made at its first use
// (engine::makeProcessWide) is the process's, not the test's that first
// asked for it: nothing else is excused.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace {

struct LiveRefs {
    struct Made {
        std::uint64_t serial = 0;
        bool processWide = false;
    };
    std::mutex mutex;  // objects are made and freed on the loader's thread too
    std::uint64_t lastSerial = 0;
    std::unordered_map<const engine::Ref*, Made> live;
};

// Never freed: objects still go during the process's exit.
LiveRefs& liveRefs() {
    static auto* refs = new LiveRefs();
    return *refs;
}

void noteMade(engine::Ref* ref, bool processWide) {
    LiveRefs& refs = liveRefs();
    std::lock_guard<std::mutex> lock(refs.mutex);
    refs.live[ref] = {++refs.lastSerial, processWide};
}

void noteGone(engine::Ref* ref) {
    LiveRefs& refs = liveRefs();
    std::lock_guard<std::mutex> lock(refs.mutex);
    refs.live.erase(ref);
}

const engine::detail::RefWatcher g_refWatcher{&noteMade, &noteGone};

class LeftBehind : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        LiveRefs& refs = liveRefs();
        std::lock_guard<std::mutex> lock(refs.mutex);
        _firstSerial = refs.lastSerial + 1;
    }

    // Called after the fixture is destroyed and while failures still count
    // against the test.
    void OnTestEnd(const testing::TestInfo&) override {
        std::map<std::string, int> byClass;
        int count = 0;
        {
            LiveRefs& refs = liveRefs();
            std::lock_guard<std::mutex> lock(refs.mutex);
            for (const auto& [ref, made] : refs.live) {
                if (made.processWide || made.serial < _firstSerial) continue;
                ++byClass[engine::classNameOf(*ref)];
                ++count;
            }
        }
        if (count == 0) return;
        std::string classes;
        for (const auto& [name, n] : byClass) {
            classes += (classes.empty() ? "" : ", ") + std::to_string(n) + " " + name;
        }
        ADD_FAILURE() << "the test left behind " << count << (count == 1 ? " object" : " objects")
                      << " it made: " << classes;
    }

private:
    std::uint64_t _firstSerial = 0;
};

// Listens from the first test on, after the result printer, so that a
// failure it adds is printed with its test.
class LeftBehindCheckOn : public testing::Environment {
public:
    void SetUp() override {
        if (_listening) return;
        _listening = true;
        testing::UnitTest::GetInstance()->listeners().Append(new LeftBehind());
    }

private:
    bool _listening = false;
};

[[maybe_unused]] const bool g_leftBehindCheckOn = [] {
    engine::detail::setRefWatcher(&g_refWatcher);
    testing::AddGlobalTestEnvironment(new LeftBehindCheckOn());
    return true;
}();

}  // namespace
