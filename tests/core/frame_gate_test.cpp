// The gate a worker waits on to keep its GL work out of the main thread's
// frames: no wait between frames, the end of a frame ends the wait, and a
// frame that runs on never holds the worker past its timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/FrameGate.h"

using engine::FrameGate;
using namespace std::chrono_literals;

TEST(FrameGate, AWorkerWaitsOnlyForTheFrameBeingDrawn) {
    FrameGate gate;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gate.waitForGap(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "waited with no frame being drawn";

    gate.beginFrame();
    EXPECT_TRUE(gate.inFrame());
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gate.waitForGap(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    // The frame ends on another thread while the worker waits.
    std::thread mainThread([&gate] {
        std::this_thread::sleep_for(40ms);
        gate.endFrame();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gate.waitForGap(10s));
    const auto waited = std::chrono::steady_clock::now() - start;
    mainThread.join();
    EXPECT_GE(waited, 20ms);
    EXPECT_LT(waited, 5s) << "the frame's end did not wake the worker";
    EXPECT_FALSE(gate.inFrame());
}
