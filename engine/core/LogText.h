#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Text from outside as one log line may carry it: control characters (a
// newline that would forge a line, an escape sequence that would drive the
// terminal) are shown as \xNN escapes, and text past maxBytes is cut and
// ends in "...".
std::string printable(std::string_view text, std::size_t maxBytes = std::string_view::npos);

}  // namespace engine
