#include "engine/platform/linux/LazyLibrary.h"

#include <dlfcn.h>

#include "engine/core/Log.h"

namespace engine::platform {

void* LazyLibrary::symbol(const char* name) {
    std::call_once(_opened, [this] {
        // Local: its names stay out of the program's, so that nothing
        // already loaded starts to bind to them.
        void* handle = dlopen(_soname, RTLD_NOW | RTLD_LOCAL);
        _handle.store(handle, std::memory_order_release);
        if (handle != nullptr) return;
        const char* why = dlerror();
        _error = why != nullptr ? why : "not found";
        logError("%s cannot be loaded (%s): what needs it does nothing", _soname, _error.c_str());
    });
    void* handle = _handle.load(std::memory_order_acquire);
    if (handle == nullptr) return nullptr;
    void* address = dlsym(handle, name);
    if (address == nullptr) logError("%s has no %s: what needs it does nothing", _soname, name);
    return address;
}

bool LazyLibrary::isOpen() const { return _handle.load(std::memory_order_acquire) != nullptr; }

}  // namespace engine::platform
