#pragma once

#include <new>

// The factory shape shared by engine and game classes: allocate, run the
// boolean initialiser, autorelease on success, delete and return null on
// failure.
#define ENGINE_CREATE_FUNC(Type)            \
    static Type* create() {                  \
        Type* object = new (std::nothrow) Type(); \
        if (object && object->init()) {      \
            object->autorelease();           \
            return object;                   \
        }                                    \
        delete object;                       \
        return nullptr;                      \
    }

#define ENGINE_SAFE_RELEASE(p) \
    do {                       \
        if (p) (p)->release(); \
    } while (0)

#define ENGINE_SAFE_RELEASE_NULL(p) \
    do {                            \
        if (p) {                    \
            (p)->release();         \
            (p) = nullptr;          \
        }                           \
    } while (0)

#define ENGINE_SAFE_RETAIN(p) \
    do {                      \
        if (p) (p)->retain(); \
    } while (0)
