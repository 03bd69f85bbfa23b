/*
 * Gives a malloc'd byte buffer value semantics: copies duplicate the bytes, moves hand the pointer
 * over, and clear is the one place that frees it.
 */
#include "engine/core/Data.h"

#include <cstdlib>
#include <cstring>

namespace engine {

const Data Data::Null;

Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept { move(other); }

Data::~Data() { clear(); }

Data& Data::operator=(const Data& other) {
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        move(other);
    }
    return *this;
}

// Overwrites the members without freeing them, so this object must hold no buffer: freshly
// constructed or just cleared.
void Data::move(Data& other) {
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

void Data::copy(const std::uint8_t* bytes, std::int32_t size) {
    clear();
    if (size >= 1 && bytes != nullptr) {
        auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
        // After a failed allocation the object stays empty, because clear has already run.
        if (buffer == nullptr) return;
        std::memcpy(buffer, bytes, static_cast<std::size_t>(size));
        _bytes = buffer;
        _size = size;
    }
}

void Data::takeBuffer(void* bytes, std::int32_t size) {
    clear();
    _bytes = static_cast<std::uint8_t*>(bytes);
    _size = size;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace engine
