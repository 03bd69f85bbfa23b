#pragma once

#include <cstring>

namespace engine::platform {

// Whether a space-separated extension list (EGL's, GLX's) names the
// extension: a whole word, not a prefix of a longer name.
inline bool listsExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace engine::platform
