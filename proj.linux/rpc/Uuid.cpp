/*
 * Makes UUID text from 16 random bytes, taken from getrandom or, if that fails, from
 * std::random_device, with the version and variant bits then set over them.
 */
#include "proj.linux/rpc/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"

namespace rpc {

namespace {

bool fillFromKernel(std::uint8_t* bytes, std::size_t size) {
    std::size_t filled = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so each round continues after
    // those already filled.
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string newUuidString() {
    std::uint8_t bytes[16];
    if (!fillFromKernel(bytes, sizeof bytes)) {
        // Kernels before getrandom: the library's device reads /dev/urandom.
        engine::log("Uuid: getrandom failed (errno %d); reading the random device", errno);
        std::random_device device;
        // Rewrites all 16 bytes, including those a partly successful fill left.
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    // For example, 0xff becomes 0x4f here and 0xbf in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    // 32 digits, 4 hyphens and the closing NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace rpc
