/*
 * Turns spaced hex text into bytes and back, so tests can compare byte sequences as readable
 * strings.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace scenewriter_test {

// "69 62 0C" -> {0x69, 0x62, 0x0C}; expected bytes are kept readable.
inline std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (auto b : bytes) {
        // Each byte after the first gets a leading space, so space, two digits and terminator
        // exactly fill buf.
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

}  // namespace scenewriter_test
