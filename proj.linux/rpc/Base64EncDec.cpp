#include "proj.linux/rpc/Base64EncDec.h"

namespace rpc::Base64EncDec {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

}  // namespace

std::string stringEncodedWithBase64(std::string_view bytes, Lines lines) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 57 + 1) * 2);
    std::size_t column = 0;
    auto put = [&](char c, bool padding) {
        out += c;
        // The break goes after the 76th character of a line, but the
        // padding never takes one.
        if (lines == Lines::BROKEN_AT_76 && !padding && ++column == kLineLength) {
            out += "\r\n";
            column = 0;
        }
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto byte = [&](std::size_t k) { return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u; };
        const unsigned group = (byte(0) << 16) | (byte(1) << 8) | byte(2);
        put(kAlphabet[(group >> 18) & 63], false);
        put(kAlphabet[(group >> 12) & 63], false);
        if (left > 1) put(kAlphabet[(group >> 6) & 63], false); else put('=', true);
        if (left > 2) put(kAlphabet[group & 63], false); else put('=', true);
    }
    return out;
}

int indexOfBase64Char(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string dataWithBase64CString(const char* text, long length) {
    std::string out;
    if (text == nullptr || length <= 0) return out;
    unsigned group = 0;
    int count = 0;
    for (long i = 0; i < length && text[i] != '='; ++i) {
        const int index = indexOfBase64Char(text[i]);
        if (index < 0) continue;
        group = (group << 6) | static_cast<unsigned>(index);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xff);
            out += static_cast<char>((group >> 8) & 0xff);
            out += static_cast<char>(group & 0xff);
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out += static_cast<char>((group >> 4) & 0xff);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xff);
        out += static_cast<char>((group >> 2) & 0xff);
    }
    return out;
}

std::optional<std::string> dataWithBase64String(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7f) return std::nullopt;
    }
    return dataWithBase64CString(text.data(), static_cast<long>(text.size()));
}

}  // namespace rpc::Base64EncDec
