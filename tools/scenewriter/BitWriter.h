#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scenewriter {

// Every misuse of the writer (a value the format cannot carry, a value that
// does not fit its property type) is reported with this exception.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::string& message) : std::runtime_error(message) {}
};

// Appends the scene file's codings to a byte buffer. Packed integers are
// written bit by bit, least significant bit of each byte first, and always
// end on a byte boundary; every other coding starts and ends on one.
class BitWriter {
public:
    void writeByte(std::uint8_t value);
    void writeBool(bool value);
    void writeBytes(std::string_view bytes);

    // Elias gamma of value + 1.
    void writeUInt(std::uint32_t value);
    // Zero and positive n as 2n + 1, negative n as -2n, then gamma coded.
    void writeSInt(std::int32_t value);

    // Picks the shortest tag that gives the value back exactly: 0, 1, -1 and
    // 0.5 by tag alone, whole numbers in the 32-bit range as a packed
    // integer, anything else (negative zero, fractions, NaN) as 4 bytes.
    void writeFloat(float value);
    // Always the 4-byte form, whatever the value.
    void writeFullFloat(float value);

    // One entry of the string table: 2-byte big-endian length, then the
    // bytes. Longer than 65535 bytes, or holding a NUL, is an error.
    void writeStringEntry(std::string_view text);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

    // Tags of the tagged-float coding.
    static constexpr std::uint8_t kFloatZero = 0;
    static constexpr std::uint8_t kFloatOne = 1;
    static constexpr std::uint8_t kFloatMinusOne = 2;
    static constexpr std::uint8_t kFloatHalf = 3;
    static constexpr std::uint8_t kFloatInteger = 4;
    static constexpr std::uint8_t kFloatFull = 5;

private:
    void writeGamma(std::uint64_t v);
    void putBit(bool bit);

    std::vector<std::uint8_t> bytes_;
    int bitPos_ = 0;  // 0 means the next bit starts a fresh byte
};

}  // namespace scenewriter
