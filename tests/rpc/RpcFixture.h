#pragma once

// A director stepped in exact frames on a headless view, the service
// stand-ins with a registration server on loopback, a save folder of the
// test's own, and the log captured.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "LoopbackServer.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "proj.linux/rpc/PlorinApnsUtil.h"
#include "proj.linux/services/AlertView.h"
#include "shell/ServiceFixture.h"
#include "support/FrameStepper.h"
#include "support/ScopedEnv.h"

namespace rpc_testing {

class RpcTest : public shell_testing::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        saveEnv.emplace("ENGINE_SAVE_DIR", (folder + "/").c_str());
        engine::UserDefault::destroyInstance();
        director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        // After the director, which puts its console in the log chain.
        log = std::make_unique<testing_support::LogRecorder>();
        services::ServiceSettings settings = shell_testing::allServicesOn();
        settings.pushRegistrationServer = server.origin();
        configure(settings);
    }

    void TearDown() override {
        services::AlertView::closeAll();
        rpc::PlorinApnsUtil::getInstance()->reset();
        log.reset();
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        engine::UserDefault::destroyInstance();
        saveEnv.reset();
        ServiceTest::TearDown();
    }

    // Steps frames, a millisecond of real time apart, until the condition
    // holds: the server runs on its own thread. Each of these frames moves
    // game time on by a microsecond only, so that however long the server
    // takes on a busy machine, no time-out of the game's runs out while the
    // test waits for it: game time passes where the test says (stepFor).
    bool stepUntil(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            stepper.clock().advance(1e-6);
            director->mainLoop();
            engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
            // wall clock: the console answers on its own thread, over a socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Lets game time pass at full speed.
    void stepFor(float seconds) { stepper.step(static_cast<int>(seconds * 60.0f) + 1); }

    LoopbackServer server;
    testing_support::FrameStepper stepper;
    std::optional<testing_support::ScopedEnv> saveEnv;
    engine::Director* director = nullptr;
};

}  // namespace rpc_testing
