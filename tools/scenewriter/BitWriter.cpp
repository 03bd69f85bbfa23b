/*
 * Encodes the numbers and strings of a scene file into a growing byte buffer. Integers go through
 * writeGamma, which spends as many bits as the value needs and pads to a whole byte; the other
 * writers append whole bytes. writeGamma leaves bitPos_ at 0, so byte-wise writes can follow it
 * directly.
 */
#include "tools/scenewriter/BitWriter.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace scenewriter {

// Fills a byte from its lowest bit upwards and appends a new one when the position is back at 0.
void BitWriter::putBit(bool bit) {
    if (bitPos_ == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << bitPos_));
    bitPos_ = (bitPos_ + 1) % 8;
}

void BitWriter::writeGamma(std::uint64_t v) {
    // v is at least 1 and at most 2^32, so n fits the 64-bit accumulator
    // a decoder keeps.
    const int n = std::bit_width(v) - 1;
    // The zeros tell a decoder how many bits follow the leading one. v = 5 gives n = 2 and the
    // bits 0 0 1 0 1, stored as the byte 0x14.
    for (int i = 0; i < n; ++i) putBit(false);
    putBit(true);
    for (int i = n - 1; i >= 0; --i) putBit(((v >> i) & 1u) != 0);
    bitPos_ = 0;  // the rest of a partial byte stays zero
}

void BitWriter::writeUInt(std::uint32_t value) { writeGamma(std::uint64_t{value} + 1); }

void BitWriter::writeSInt(std::int32_t value) {
    const std::int64_t n = value;
    // Interleaves the signs so that small magnitudes stay short: 0, -1, 1, -2, 2 become 1, 2, 3,
    // 4, 5. The 64-bit n lets -2147483648 become 2^32 without overflow.
    writeGamma(n > 0 ? static_cast<std::uint64_t>(2 * n + 1) : (n == 0 ? 1u : static_cast<std::uint64_t>(-2 * n)));
}

void BitWriter::writeByte(std::uint8_t value) { bytes_.push_back(value); }

void BitWriter::writeBool(bool value) { bytes_.push_back(value ? 1 : 0); }

void BitWriter::writeBytes(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void BitWriter::writeFullFloat(float value) {
    writeByte(kFloatFull);
    // The raw bits go out lowest byte first, whatever the machine's own byte order.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) writeByte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void BitWriter::writeFloat(float value) {
    // -0.0 also compares equal to 0.0f; the sign test sends it on to writeFullFloat, as the zero
    // and integer forms would lose its sign.
    if (value == 0.0f && !std::signbit(value)) return writeByte(kFloatZero);
    if (value == 1.0f) return writeByte(kFloatOne);
    if (value == -1.0f) return writeByte(kFloatMinusOne);
    if (value == 0.5f) return writeByte(kFloatHalf);
    // A whole float inside the 32-bit range converts back from the integer
    // exactly, however many digits it has.
    if (std::isfinite(value) && std::trunc(value) == value && value >= -2147483648.0f && value < 2147483648.0f &&
        !(value == 0.0f)) {
        writeByte(kFloatInteger);
        return writeSInt(static_cast<std::int32_t>(value));
    }
    writeFullFloat(value);
}

void BitWriter::writeStringEntry(std::string_view text) {
    if (text.size() > 0xFFFF)
        throw WriteError("string of " + std::to_string(text.size()) +
                         " bytes is longer than the 65535 a table entry holds");
    if (text.find('\0') != std::string_view::npos)
        throw WriteError("string holds a NUL byte, which would cut it short when read");
    // The length goes high byte first, the opposite of writeFullFloat: 300 bytes are announced as
    // 1, 44.
    writeByte(static_cast<std::uint8_t>(text.size() >> 8));
    writeByte(static_cast<std::uint8_t>(text.size() & 0xFF));
    writeBytes(text);
}

}  // namespace scenewriter
