#pragma once

// A director with a headless 640 × 1136 view and a manual clock, for tests
// that put layers and scenes on stage and step real frames.

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"

namespace stagetest {

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Names the call log so that its GL forwarders, which keep the
        // software rasteriser's own allocations out of leak checks, are
        // linked into this program: colour layers draw.
        testing_support::GLCallLog::stop();
        stepper.emplace(frameSeconds);
        director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createHeadless(640, 1136);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
    }
    void TearDown() override {
        director->end();
        stepper->tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        stepper.reset();
    }

    // Runs scene and enters it; the first tick after starting draws nothing.
    void runScene(engine::Scene* scene) {
        director->runWithScene(scene);
        stepper->tickWithoutTime();
        stepper->step();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    engine::EventDispatcher* dispatcher() const { return director->getEventDispatcher(); }

    // A fixture may choose another frame length in its constructor.
    double frameSeconds = 1.0 / 60;
    std::optional<testing_support::FrameStepper> stepper;
    engine::Director* director = nullptr;
};

}  // namespace stagetest
