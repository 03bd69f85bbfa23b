#pragma once

// Keeps an object alive for a scope. A handler may remove (and so free) the
// pop-up or menu that called it; whoever still has work to do after the call
// holds one of these first.

#include "engine/core/Ref.h"

namespace common {

class RetainGuard {
public:
    explicit RetainGuard(engine::Ref* object) : _object(object) {
        if (_object != nullptr) _object->retain();
    }
    ~RetainGuard() {
        if (_object != nullptr) _object->release();
    }
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    engine::Ref* _object;
};

}  // namespace common
