#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace engine {

// Largest buffer formatString uses: at most 102,399 characters survive.
constexpr std::size_t kMaxStringFormatLength = 100 * 1024;

// printf-style formatting into a std::string. Output longer than 102,399
// characters is cut there; an allocation failure gives the empty string.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace engine
