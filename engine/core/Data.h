#pragma once

#include <cstdint>

namespace engine {

// An owned byte buffer (malloc'd), the result of file reads and the input of
// image and font decoding. A plain value, not reference-counted.
class Data {
public:
    // A process-wide empty Data, built at start-up and destroyed at exit.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    std::uint8_t* getBytes() const { return _bytes; }
    std::int32_t getSize() const { return _size; }

    // Frees the own buffer; when size >= 1 copies size bytes in, else stays
    // empty.
    void copy(const std::uint8_t* bytes, std::int32_t size);
    // Frees the own buffer and adopts the given malloc'd buffer without
    // copying; this Data frees it later.
    void takeBuffer(void* bytes, std::int32_t size);
    // Frees the buffer: null and 0.
    void clear();

    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    void move(Data& other);

    std::uint8_t* _bytes = nullptr;
    std::int32_t _size = 0;
};

}  // namespace engine
