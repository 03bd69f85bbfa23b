/*
 * Hands out autoreleased keyframe lists that start empty and with type 0.
 */
#include "engine/scenefile/CCBSequenceProperty.h"

#include <new>

namespace engine::scenefile {

CCBSequenceProperty* CCBSequenceProperty::create() {
    auto* property = new (std::nothrow) CCBSequenceProperty();
    // The non-throwing new gives null when memory runs out, and the caller then receives that
    // null.
    if (property != nullptr) property->autorelease();
    return property;
}

CCBSequenceProperty::CCBSequenceProperty() { init(); }

CCBSequenceProperty::~CCBSequenceProperty() = default;

bool CCBSequenceProperty::init() { return true; }

}  // namespace engine::scenefile
