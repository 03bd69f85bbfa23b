#pragma once

#include <chrono>

// The program's resident size in bytes now (its pages in memory, shared
// library code included, as the system counts it); 0 when it cannot be read.
// An open, a read and a close of the process's own status.
long residentBytes();

// The resident size as a frame report takes it: read again only when the
// interval has passed since the last reading (or when asked to), so that a
// frame does not pay a read of the system's status for a figure that moves
// slowly; between readings the last one is given.
class ResidentSampler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(250);

    long sample(Clock::time_point now, bool force = false);
    int readings() const { return _readings; }

private:
    Clock::time_point _last{};
    long _bytes = 0;
    int _readings = 0;
};
