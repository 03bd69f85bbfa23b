#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace engine::platform {

// A shared library opened at its first use instead of when the program
// starts. Every library the program is linked with is loaded and relocated
// before its first line runs, whether the run needs it or not: the sound
// libraries and the URL parser, with what they pull in, are dozens of
// libraries that a first frame never uses.
//
// A library used this way is not linked: a file of its own defines each
// function the program calls, under the library's own name, with
// ENGINE_LAZY_FUNCTION, which opens the library at the first call of any of
// them. A function the program starts to call without adding it there fails
// the link, so nothing can reach the library around the loader. When the
// library or a function cannot be had, the first call says so once in the
// log and every call returns the fallback the file gives, which its callers
// already take for "nothing here" (no device, no file, no handle).
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : _soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The function's address, or null (said once a library, or a
    // function). Safe from any thread.
    void* symbol(const char* name);
    // Whether the library is open, without opening it.
    bool isOpen() const;

private:
    const char* _soname;
    std::once_flag _opened;
    std::atomic<void*> _handle{nullptr};
    std::string _error;
};

}  // namespace engine::platform

// Defines the library function NAME, declared by the library's header, as
// a call through its address, or FALLBACK when there is none.
#define ENGINE_LAZY_FUNCTION(LIBRARY, FALLBACK, RETURN, NAME, PARAMETERS, ARGUMENTS)              \
    RETURN NAME PARAMETERS {                                                                      \
        static const auto address = reinterpret_cast<decltype(&::NAME)>((LIBRARY).symbol(#NAME)); \
        if (address == nullptr) return FALLBACK;                                                  \
        return address ARGUMENTS;                                                                 \
    }
