#pragma once

#include <sys/types.h>

#include <cstdint>

namespace engine {

// Unpacking of gzip / zlib buffers and of the CCZ container that image files
// may come in. Every buffer handed out is malloc'd; the caller frees it.
//
// CCZ layout: "CCZ!" (plain) or "CCZp" (masked), a big-endian 16-bit
// compression type (0: zlib), a big-endian 16-bit version, 4 reserved bytes,
// the big-endian 32-bit unpacked length, then the zlib stream. A masked file
// has every 32-bit word from offset 12 XORed with a key stream derived from a
// 128-bit key, which the program must provide with setCCZKey: there is no
// built-in key, and without one masked files fail.
class ZipUtils {
public:
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);
    static bool isCCZBuffer(const unsigned char* buffer, ssize_t len);

    // Inflates a zlib or gzip stream (detected from its header) into a new
    // buffer that starts at outLengthHint bytes and doubles as needed.
    // Returns the unpacked length, or 0 with *out null when the stream is
    // corrupt, truncated, needs a dictionary, or would unpack past 2 GiB.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    // inflateMemoryWithHint starting from 256 KiB.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // Unpacks a CCZ buffer of at least 16 bytes. Returns the number of bytes
    // actually unpacked, or -1 with *out null on any fault. The caller's
    // bytes are never changed, masked files included.
    static ssize_t inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);

    // Sets the key of masked ("CCZp") files. Safe on any thread; buffers
    // being unpacked at that moment keep the key they started with.
    static void setCCZKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);
    // Forgets the key: masked files fail again.
    static void clearCCZKey();
    // Whether a key is set, so that a masked file that fails can say why.
    static bool hasCCZKey();
};

}  // namespace engine
