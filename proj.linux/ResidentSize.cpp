/*
 * Takes the resident page count from Linux's /proc/self/statm, and holds the last result so that
 * frames close together share one reading.
 */
#include "ResidentSize.h"

#include <unistd.h>

#include <cstdio>

long residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    long sizePages = 0;
    long residentPages = 0;
    const int read = std::fscanf(statm, "%ld %ld", &sizePages, &residentPages);
    std::fclose(statm);
    if (read != 2) return 0;
    // The file counts in pages: 2560 pages of 4096 bytes make 10485760 bytes.
    return residentPages * sysconf(_SC_PAGESIZE);
}

long ResidentSampler::sample(Clock::time_point now, bool force) {
    // The first call reads whatever the time, as _last holds no real reading yet.
    if (_readings == 0 || force || now - _last >= kInterval) {
        _bytes = residentBytes();
        _last = now;
        ++_readings;
    }
    return _bytes;
}
