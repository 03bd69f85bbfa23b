#include "StartupTrace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace startup_trace {

namespace {

double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Whether the trace is on, and the moment its times count from; read at
// the first mark.
struct Origin {
    bool on = false;
    double seconds = 0.0;
};

Origin readOrigin() {
    Origin origin;
    const char* value = std::getenv("ENGINE_STARTUP_TRACE");
    if (value == nullptr || *value == '\0') return origin;
    origin.on = true;
    char* end = nullptr;
    const double given = std::strtod(value, &end);
    // A launch time within a minute of now; anything else counts from here.
    const double now = wallSeconds();
    origin.seconds = end != value && *end == '\0' && given <= now && now - given < 60.0 ? given : now;
    return origin;
}

}  // namespace

void mark(const char* step) {
    static const Origin origin = readOrigin();
    if (!origin.on) return;
    std::fprintf(stderr, "startup: %.1f %s\n", (wallSeconds() - origin.seconds) * 1000.0, step);
}

}  // namespace startup_trace
