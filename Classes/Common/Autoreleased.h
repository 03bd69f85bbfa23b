#pragma once

// The end of a factory: the object, autoreleased, when its initialisation
// succeeded; otherwise it is deleted and the factory returns null.
//
//   auto* room = new Room();
//   return common::autoreleasedIf(room, room->init(priority));

namespace common {

template <class T>
T* autoreleasedIf(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace common
