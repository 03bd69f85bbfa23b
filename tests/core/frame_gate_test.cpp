// The gate that keeps a worker's GL calls apart from the main thread's: a
// turn never runs inside a frame (unless the main thread is blocked on the
// worker there), a frame never starts inside a turn, and neither side
// starves the other when frames run back to back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/FrameGate.h"

using engine::FrameGate;
using namespace std::chrono_literals;

TEST(FrameGate, ATurnWaitsForTheFrameAndAFrameForTheTurn) {
    FrameGate gate;
    // Between frames a turn starts at once.
    auto start = std::chrono::steady_clock::now();
    gate.beginTurn();
    gate.endTurn();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // Inside a frame it waits for the frame's end.
    gate.beginFrame();
    EXPECT_TRUE(gate.inFrame());
    std::atomic<bool> turnTaken{false};
    std::atomic<bool> turnEnded{false};
    std::thread worker([&] {
        gate.beginTurn();
        turnTaken = true;
        std::this_thread::sleep_for(40ms);
        turnEnded = true;
        gate.endTurn();
    });
    std::this_thread::sleep_for(40ms);
    EXPECT_FALSE(turnTaken) << "a turn ran inside the frame";
    gate.endFrame();
    EXPECT_FALSE(gate.inFrame());

    // The next frame waits for the turn the worker took.
    while (!turnTaken) std::this_thread::sleep_for(1ms);
    const auto frameStart = std::chrono::steady_clock::now();
    gate.beginFrame();
    const auto took = std::chrono::steady_clock::now() - frameStart;
    EXPECT_TRUE(turnEnded) << "the frame started inside the turn";
    gate.endFrame();
    worker.join();
    // The wait is counted for the frame's report, once.
    const auto counted = gate.takeMainWaited();
    EXPECT_LE(counted, took);
    if (took > 5ms) {
        EXPECT_GT(counted, took / 2);
    }
    EXPECT_EQ(gate.takeMainWaited(), 0ns);
}

// The main thread blocked inside a frame on the worker (a text it waits
// for, a join) lets the worker's turns run, and takes up its own work only
// once the turn has ended. Nested marks (a redraw inside the frame) are the
// outer frame's.
TEST(FrameGate, TurnsRunWhileTheMainThreadWaitsInsideAFrame) {
    FrameGate gate;
    gate.beginFrame();
    gate.beginFrame();
    gate.endFrame();
    EXPECT_TRUE(gate.inFrame()) << "a nested mark ended the frame";

    std::atomic<bool> turnStarted{false};
    std::atomic<bool> turnEnded{false};
    std::thread worker([&] {
        gate.beginTurn();
        turnStarted = true;
        std::this_thread::sleep_for(40ms);
        turnEnded = true;
        gate.endTurn();
    });
    {
        FrameGate::MainWaits waits(&gate);
        // The worker's turn starts although the frame goes on; the wait is
        // left while it runs.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!turnStarted && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(turnStarted) << "no turn while the main thread waited";
    }
    EXPECT_TRUE(turnEnded) << "the main thread went on inside the worker's turn";
    worker.join();
    gate.endFrame();
    EXPECT_FALSE(gate.inFrame());
}

// Frames back to back and a worker that wants turns back to back: the two
// never overlap, the worker has at least one turn in every gap it waited
// through, and the frames go on.
TEST(FrameGate, NeitherSideStarvesAndTheyNeverOverlap) {
    FrameGate gate;
    std::atomic<bool> mainInside{false};
    std::atomic<bool> workerInside{false};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> stop{false};
    std::atomic<int> turns{0};
    std::thread worker([&] {
        while (!stop) {
            gate.beginTurn();
            workerInside = true;
            if (mainInside) overlapped = true;
            std::this_thread::sleep_for(100us);
            workerInside = false;
            ++turns;
            gate.endTurn();
        }
    });
    constexpr int kFrames = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        gate.beginFrame();
        mainInside = true;
        if (workerInside) overlapped = true;
        std::this_thread::sleep_for(200us);
        if (frame % 10 == 9) {
            // Blocked on the worker now and then.
            mainInside = false;
            FrameGate::MainWaits waits(&gate);
            std::this_thread::sleep_for(300us);
        }
        mainInside = true;
        if (workerInside) overlapped = true;
        mainInside = false;
        gate.endFrame();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    worker.join();
    EXPECT_FALSE(overlapped);
    EXPECT_LT(took, 20s) << "the frames starved";
    // A worker waiting as a frame ends has its turn before the next one:
    // about a turn a gap (fewer only when the machine kept it from waiting).
    EXPECT_GE(turns.load(), kFrames / 4);
}
