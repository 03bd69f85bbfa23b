/*
 * Converts bytes to Base64 text and back by packing three bytes, or four 6-bit values, into one
 * 24-bit group. Encoding looks characters up in kAlphabet, while decoding goes through valueOf,
 * whose ranges must stay in step with that table. Decoding rejects nothing: it reports an
 * incomplete last group in its result and leaves the judgement to the caller.
 */
#include "engine/core/Base64.h"

namespace engine::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

}  // namespace

std::string encode(std::string_view bytes, Lines lines) {
    std::string out;
    // Four characters for each started group, plus a break for every 57 bytes, which fill one
    // 76-character line. For 57 bytes this reserves 76 + 4 = 80, of which 78 are used.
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
        // Positions past the end read as 0, so one byte 0x4D makes the group 0x4D0000 and the text
        // "TQ==". The cast keeps bytes above 127 from being sign-extended into the group.
        const auto byte = [&](std::size_t k) { return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u; };
        const unsigned group = (byte(0) << 16) | (byte(1) << 8) | byte(2);
        put(kAlphabet[(group >> 18) & 63], false);
        put(kAlphabet[(group >> 12) & 63], false);
        if (left > 1) put(kAlphabet[(group >> 6) & 63], false);
        else
            put('=', true);
        if (left > 2) put(kAlphabet[group & 63], false);
        else
            put('=', true);
    }
    return out;
}

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

Decoded decode(std::string_view text) {
    Decoded out;
    unsigned group = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') {
            out.padded = true;
            break;
        }
        const int index = valueOf(c);
        if (index < 0) continue;
        group = (group << 6) | static_cast<unsigned>(index);
        if (++count == 4) {
            out.bytes += static_cast<char>((group >> 16) & 0xff);
            out.bytes += static_cast<char>((group >> 8) & 0xff);
            out.bytes += static_cast<char>(group & 0xff);
            group = 0;
            count = 0;
        }
    }
    out.trailingCharacters = count;
    if (count == 2) {
        // Two characters carry 12 bits, of which the low 4 are filler: "TQ" is 19 and 16, so 1232,
        // and 1232 >> 4 is 77.
        out.bytes += static_cast<char>((group >> 4) & 0xff);
        out.trailingBytes = 1;
    } else if (count == 3) {
        out.bytes += static_cast<char>((group >> 10) & 0xff);
        out.bytes += static_cast<char>((group >> 2) & 0xff);
        out.trailingBytes = 2;
    }
    return out;
}

}  // namespace engine::base64
