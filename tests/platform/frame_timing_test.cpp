// The program's frame timing against a clock outside it: the surface stamps
// every present, and the report's frames between two presents must add up
// to the time between them, whatever work falls inside a frame, after its
// present, between frames or in the loop's wait for a slot. It runs paced
// and reads the wall clock on purpose: agreeing with it is what it checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FrameReport.h"
#include "FrameTiming.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/ForwardingSurface.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/DrawNode.h"

using namespace engine;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Stamps each present, and sleeps in the input poll of the
// frames it is told to.
class StampingSurface : public platform::ForwardingSurface {
public:
    // With one reference, the caller's, as the surface factories give.
    static StampingSurface* wrap(platform::GLSurface* inner) {
        if (inner == nullptr) return nullptr;
        return new StampingSurface(inner);
    }
    // Stamped as the present is called, as a shim in front of the
    // platform's present would.
    void present(const platform::SurfaceBox& changed) override {
        presents.push_back(SteadyClock::now());
        // wall clock: one slow present, as a busy display server makes it.
        if (presents.size() == slowPresent) std::this_thread::sleep_for(std::chrono::milliseconds(7));
        ForwardingSurface::present(changed);
    }
    void pollEvents(std::vector<platform::SurfaceEvent>& out) override {
        ++polls;
        // wall clock: one slow poll, which the frame timing must put in its place.
        if (polls == slowPoll) std::this_thread::sleep_for(std::chrono::milliseconds(9));
        ForwardingSurface::pollEvents(out);
    }
    std::vector<SteadyClock::time_point> presents;
    int polls = 0;
    int slowPoll = -1;
    std::size_t slowPresent = 0;

private:
    explicit StampingSurface(platform::GLSurface* inner) : ForwardingSurface(inner) {}
};

// Slow to let go of: freed with the frame's pool, after the present.
class SlowToFree : public Ref {
public:
    // wall clock: slow to free, after the present.
    ~SlowToFree() override { std::this_thread::sleep_for(std::chrono::milliseconds(7)); }
};

// wall clock: the real-time frame timing is what is measured.
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A save store in memory whose writes take as long as a slow disk's.
class SlowStore : public UserDefaultStore {
public:
    const Value* find(const std::string& key) override {
        const auto it = _values.find(key);
        return it != _values.end() ? &it->second : nullptr;
    }
    void set(const std::string& key, Value value) override { _values[key] = std::move(value); }
    bool flush() override {
        sleepMs(5);
        return true;
    }
    bool writeFileDurably(const std::string&, const std::string&) override { return true; }
    static std::unique_ptr<UserDefaultStore> make() { return std::make_unique<SlowStore>(); }

private:
    ValueMap _values;
};

}  // namespace

TEST(FrameTiming, AgreesWithAClockOutsideOnEveryFrame) {
    auto* tick = platform::FrameTick::getInstance();
    Director* director = Director::getInstance();
    StampingSurface* surface = StampingSurface::wrap(platform::openHeadlessSurface(64, 64));
    ASSERT_NE(surface, nullptr);
    GLView* view = GLView::createWithEAGLView(surface);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    director->setSkipsUnchangedFrames(true);
    // Paced: frames keep to slots on the wall clock, so the loop waits.
    tick->setFixedStep(true, true);

    auto* scene = Scene::create();
    auto* shapes = DrawNode::create();
    scene->addChild(shapes);
    director->runWithScene(scene);

    // Work of every kind, each in a frame of its own; every third frame
    // changes the picture, the others keep it.
    int frame = 0;
    director->getScheduler()->schedulePerFrame(
        [&](float) {
            ++frame;
            if (frame % 3 == 0) {
                const Vec2 corners[] = {Vec2(0, 0), Vec2(8.0f + frame % 50, 0), Vec2(8, 8)};
                shapes->drawPolygon(corners, 3, Color4F(1, 0, 0, 1), 0, Color4F(0, 0, 0, 0));
            }
            if (frame == 12) sleepMs(25);                        // inside the frame, past its slot
            if (frame == 18) (new SlowToFree())->autorelease();  // freed after the present
            if (frame == 21) {                                   // a save written before the present
                UserDefault::getInstance()->setIntegerForKey("frame", frame);
                UserDefault::getInstance()->saveBeforeFrameEnds();
            }
        },
        &frame, 0, false);
    surface->slowPoll = 24;     // the input of a frame
    surface->slowPresent = 10;  // a present, after its frame was stamped
    UserDefault::setStoreFactory(&SlowStore::make);
    const int beforeHook = view->addBeforePresent([&] {
        if (frame == 30) sleepMs(6);  // the frame's captures, before its present
    });

    FrameReport report;
    FrameTiming timing(&report, director, tick);
    timing.attach();
    // Work after a frame has been timed, before the next one starts.
    const std::function<void()> timedStep = tick->getStep();
    tick->setStep([&] {
        timedStep();
        if (frame == 36) sleepMs(8);
    });
    tick->startMainLoop();
    tick->run(48);
    tick->setStep(timedStep);
    timing.detach();
    view->removeBeforePresent(beforeHook);
    director->getScheduler()->unscheduleAllForTarget(&frame);

    // Each present's interval against the report's frames since the one
    // before it, the first present's frame left out (it starts with the run).
    std::vector<std::pair<double, bool>> frames;  // ms + wait, drawn
    std::vector<double> presentMs;
    double saveMs = 0.0;
    ASSERT_EQ(report.frames(), 48u);
    std::string log;
    {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        report.writeFrames(out);
        std::fclose(out);
        log.assign(text, size);
        std::free(text);
    }
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::size_t number = 0;
        double ms = 0, wait = 0, cpu = 0, overdraw = 0, resident = 0, present = 0, save = 0;
        int drawn = 0, decodes = 0;
        fields >> number >> ms >> wait >> drawn >> cpu >> decodes >> overdraw >> resident >> present >> save;
        EXPECT_GE(ms, 0.0) << "frame " << number;
        EXPECT_GE(wait, 0.0) << "frame " << number;
        // The present before it and its saves are parts of the frame's time.
        EXPECT_GE(present, 0.0) << "frame " << number;
        EXPECT_GE(save, 0.0) << "frame " << number;
        EXPECT_LE(present + save, ms + 0.01) << "frame " << number;
        frames.emplace_back(ms + wait, drawn != 0);
        presentMs.push_back(present);
        saveMs += save;
    }
    ASSERT_EQ(static_cast<std::size_t>(report.drawnFrames()), surface->presents.size());
    // The slow present is timed in the frame after the one it showed.
    std::size_t drawnSoFar = 0;
    std::size_t afterSlowPresent = 0;
    for (std::size_t i = 0; i < frames.size() && afterSlowPresent == 0; ++i) {
        if (drawnSoFar == 10) afterSlowPresent = i;
        if (frames[i].second) ++drawnSoFar;
    }
    ASSERT_GT(afterSlowPresent, 0u);
    EXPECT_GE(presentMs[afterSlowPresent], 7.0) << "frame " << afterSlowPresent + 1;
    EXPECT_GE(saveMs, 5.0);
    ASSERT_GE(surface->presents.size(), 10u);
    ASSERT_LT(surface->presents.size(), 40u) << "frames that changed nothing were presented";

    // Each interval between two presents: the report's frames in it less
    // the surface's clock, with the frame that ends it.
    std::vector<std::pair<double, std::size_t>> offBy;
    double sinceLast = 0.0;
    bool counting = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (counting) sinceLast += frames[i].first;
        if (!frames[i].second) continue;
        if (counting) {
            const std::size_t present = offBy.size() + 1;
            const double outside =
                std::chrono::duration<double, std::milli>(surface->presents[present] - surface->presents[present - 1])
                    .count();
            offBy.emplace_back(sinceLast - outside, i + 1);
        }
        sinceLast = 0.0;
        counting = true;
    }
    // The program's stamp and the surface's are a few statements apart, and
    // a loaded machine can take the processor between them: that present's
    // surface stamp comes late by some g, the interval before it looks g
    // short and the one after g long, a pair that cancels (the first
    // present's delay shows in the first interval alone, the last's in the
    // last). A piece of work the report lost or counted twice is one
    // interval off by its size, which nothing cancels.
    constexpr double kClose = 1.0;
    for (std::size_t k = 0; k < offBy.size(); ++k) {
        const double off = offBy[k].first;
        if (std::abs(off) <= kClose) continue;
        const bool firstStampLate = k == 0 && off > 0;
        const bool lastStampLate = k + 1 == offBy.size() && off < 0;
        if (firstStampLate || lastStampLate) continue;
        if (off < 0 && k + 1 < offBy.size() && std::abs(off + offBy[k + 1].first) <= kClose) {
            ++k;  // a stamp taken late, and the interval after it
            continue;
        }
        ADD_FAILURE() << "the frames up to frame " << offBy[k].second << " add up to the time between their presents "
                      << (off > 0 ? "plus " : "less ") << std::abs(off) << " ms";
    }

    director->end();
    director->mainLoop();
    UserDefault::destroyInstance();
    UserDefault::setStoreFactory(nullptr);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    tick->setFixedStep(false);
    platform::FrameTick::destroyInstance();
}
