#pragma once

#include <new>

// The factory shape shared by engine and game classes: allocate, run the
// boolean initialiser, autorelease on success, delete and return null on
// failure.
#define ENGINE_CREATE_FUNC(Type)                  \
    static Type* create() {                       \
        Type* object = new (std::nothrow) Type(); \
        if (object && object->init()) {           \
            object->autorelease();                \
            return object;                        \
        }                                         \
        delete object;                            \
        return nullptr;                           \
    }
