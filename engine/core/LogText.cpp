/*
 * Copies text byte by byte, escaping control bytes; the limit counts input bytes, so escapes and
 * the closing dots can make the result longer.
 */
#include "engine/core/LogText.h"

#include <cstdio>

namespace engine {

std::string printable(std::string_view text, std::size_t maxBytes) {
    const bool cut = text.size() > maxBytes;
    if (cut) text = text.substr(0, maxBytes);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    if (cut) out += "...";
    return out;
}

}  // namespace engine
