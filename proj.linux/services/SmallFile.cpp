/*
 * Reads a file through the engine's capped reader, copies the bytes into the caller's string and
 * turns a failure into a readable reason. On failure *out is left untouched.
 */
#include "proj.linux/services/SmallFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/FileRead.h"

namespace services {

bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error) {
    // Clamped first, so that a huge maxBytes cannot turn negative in the signed type.
    const auto limit = static_cast<std::int64_t>(std::min<std::size_t>(maxBytes, INT64_MAX));
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    engine::FileReadError fault;
    if (!engine::readFileCapped(path, limit, &bytes, &size, &fault)) {
        switch (fault.fault) {
            case engine::FileReadFault::NOT_REGULAR: *error = "not a regular file"; break;
            case engine::FileReadFault::TOO_LARGE:
                *error = "larger than " + std::to_string(std::min(limit, engine::kMaxFileBytes)) + " bytes";
                break;
            default: *error = std::strerror(fault.errorNumber); break;
        }
        return false;
    }
    out->assign(reinterpret_cast<const char*>(bytes), size);
    // The reader's buffer is ours to free once its bytes are copied.
    std::free(bytes);
    return true;
}

}  // namespace services
