#pragma once

#include <cstdint>

namespace engine {

// A time of day in seconds and microseconds, as the frame step measures it.
struct TimeOfDay {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
};

// The director reads time only through this interface, so that tests can
// step exact frames and simulate clock failures or steps backwards.
class Clock {
public:
    virtual ~Clock() = default;
    // False when the time cannot be read.
    virtual bool now(TimeOfDay& out) = 0;

    // The clock in force; the system clock unless a test installed another.
    static Clock* get();
    // Installs a clock (not owned); null restores the system clock.
    static void set(Clock* clock);
};

// The C library's time of day.
class SystemClock : public Clock {
public:
    bool now(TimeOfDay& out) override;
};

// A clock that moves only when told; for tests and unattended runs.
class ManualClock : public Clock {
public:
    bool now(TimeOfDay& out) override;
    void advance(double seconds);
    void set(std::int64_t seconds, std::int64_t microseconds);
    void setFailing(bool failing) { _failing = failing; }

private:
    std::int64_t _micros = 1'000'000;  // start away from zero
    bool _failing = false;
};

}  // namespace engine
