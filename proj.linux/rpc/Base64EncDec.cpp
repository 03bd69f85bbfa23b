/*
 * Passes the client's calls on to the engine's Base64, adding checks for null, empty and non-ASCII
 * input.
 */
#include "proj.linux/rpc/Base64EncDec.h"

namespace rpc::Base64EncDec {

std::string stringEncodedWithBase64(std::string_view bytes, Lines lines) {
    return engine::base64::encode(bytes, lines);
}

int indexOfBase64Char(char c) { return engine::base64::valueOf(c); }

std::string dataWithBase64CString(const char* text, long length) {
    if (text == nullptr || length <= 0) return std::string();
    return engine::base64::decode(std::string_view(text, static_cast<std::size_t>(length))).bytes;
}

std::optional<std::string> dataWithBase64String(std::string_view text) {
    for (const char c : text) {
        // One such byte refuses the whole text. Where char is signed, 0xC3 would be negative and
        // pass without the cast.
        if (static_cast<unsigned char>(c) > 0x7f) return std::nullopt;
    }
    return dataWithBase64CString(text.data(), static_cast<long>(text.size()));
}

}  // namespace rpc::Base64EncDec
