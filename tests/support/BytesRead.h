#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

// Bytes this process has read through read() and its kin so far: what a
// test compares before and after a call that must refuse a file unread.
inline std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    ADD_FAILURE() << "/proc/self/io gives no rchar";
    return 0;
}

}  // namespace testing_support
