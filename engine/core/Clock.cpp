/*
 * Holds the one clock pointer that time is read through, which starts at a static system clock and
 * falls back to it, so Clock::get never returns null.
 */
#include "engine/core/Clock.h"

#include <sys/time.h>

#include <cmath>

namespace engine {

namespace {
SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
}  // namespace

Clock* Clock::get() { return g_clock; }
void Clock::set(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }

bool SystemClock::now(TimeOfDay& out) {
    timeval tv{};
    if (gettimeofday(&tv, nullptr) != 0) return false;
    out.seconds = tv.tv_sec;
    out.microseconds = tv.tv_usec;
    return true;
}

bool ManualClock::now(TimeOfDay& out) {
    if (_failing) return false;
    // A count of 2,500,000 becomes 2 seconds and 500,000 microseconds.
    out.seconds = _micros / 1'000'000;
    out.microseconds = _micros % 1'000'000;
    return true;
}

// Rounds to the nearest microsecond, so a step of 1/60 second adds 16,667.
void ManualClock::advance(double seconds) { _micros += static_cast<std::int64_t>(std::llround(seconds * 1e6)); }

void ManualClock::set(std::int64_t seconds, std::int64_t microseconds) { _micros = seconds * 1'000'000 + microseconds; }

}  // namespace engine
