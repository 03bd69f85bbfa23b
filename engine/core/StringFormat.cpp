/*
 * Formats into a temporary heap buffer of fixed size and returns a copy; the variadic form hands
 * its arguments to the va_list form.
 */
#include "engine/core/StringFormat.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {

std::string formatStringV(const char* format, va_list args) {
    std::unique_ptr<char, decltype(&std::free)> owned(static_cast<char*>(std::malloc(kMaxStringFormatLength)),
                                                      &std::free);
    char* buffer = owned.get();
    if (buffer == nullptr) return std::string();
    // Leaves valid empty text should vsnprintf fail without writing.
    buffer[0] = '\0';
    // At most kMaxStringFormatLength - 1 characters and the terminator.
    std::vsnprintf(buffer, kMaxStringFormatLength, format, args);
    return std::string(buffer);
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // This call uses up args, which must not be read again.
    std::string result = formatStringV(format, args);
    va_end(args);
    return result;
}

}  // namespace engine
