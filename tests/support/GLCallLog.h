#pragma once

#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// One GL call as the engine made it: the entry point's name, its integer
// arguments (pointers and floats are left out) and the thread that made it.
struct GLCall {
    std::string name;
    std::vector<long> args;
    std::thread::id thread;
};

// Records the calls a test program makes to a fixed set of GL entry points
// (program, blend, texture, texture-store, attribute-array, uniform, buffer and draw
// calls). A program that uses this log links forwarders for those entry
// points, which note the call and then call the driver's own.
//
// Recording is off until start(); the log holds what came since, from
// every thread. Read it while no other thread calls GL. The
// forwarders of the draw and clear calls also keep leak checking out of the
// driver's own work (see GLCallLog.cpp); every program that opens a headless
// GL context links them.
class GLCallLog {
public:
    static void start();
    static void stop();
    static const std::vector<GLCall>& calls();
    // Calls of one entry point since start().
    static int count(const std::string& name);
    // Calls of one entry point made on one thread since start().
    static int count(const std::string& name, std::thread::id thread);
    // The recorded calls as "name(arg, arg)" lines, for failure messages.
    static std::string describe();
};

}  // namespace testing_support
