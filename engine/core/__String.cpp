/*
 * Keeps text behind a reference count; create hands out autoreleased copies, clone goes through
 * create, and comparisons read the stored bytes directly.
 */
#include "engine/core/__String.h"

#include <cstring>
#include <new>

#include "engine/core/DataVisitor.h"

namespace engine {

__String::__String(const std::string& text) : _string(text) {}

__String::~__String() {
    _string.clear();
    _string.shrink_to_fit();
}

__String* __String::create(const std::string& text) {
    auto* result = new (std::nothrow) __String(text);
    if (result != nullptr) result->autorelease();
    return result;
}

// Lengths are compared first, so memcmp stays within both texts. Bytes after an embedded zero
// count here, while compare stops at it.
bool __String::isEqual(const Ref* object) const {
    if (object == nullptr) return false;
    const auto* other = dynamic_cast<const __String*>(object);
    if (other == nullptr) return false;
    return _string.length() == other->_string.length() &&
           std::memcmp(_string.data(), other->_string.data(), _string.length()) == 0;
}

void __String::acceptVisitor(DataVisitor& visitor) const { visitor.visit(this); }

__String* __String::clone() const { return __String::create(_string); }

int __String::compare(const char* text) const { return std::strcmp(getCString(), text); }

}  // namespace engine
