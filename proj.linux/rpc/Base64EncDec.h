#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Base64.h"

namespace rpc {

// Base64 over byte buffers, with the alphabet A-Z, a-z, 0-9, '+', '/' and
// '=' padding: the engine's, in the client's names.
namespace Base64EncDec {

// Whether the text is broken into lines (see engine::base64::Lines).
using Lines = engine::base64::Lines;

// Three bytes become four characters; an empty buffer gives "".
std::string stringEncodedWithBase64(std::string_view bytes, Lines lines = Lines::BROKEN_AT_76);

// Reads up to length characters and stops at the first '='. Characters
// outside the alphabet (line breaks among them) are skipped. A last group of
// two characters gives one byte, of three gives two; a lone character gives
// nothing. A length of 0 or less gives an empty buffer.
std::string dataWithBase64CString(const char* text, long length);

// The text decoded as above; none when it is not plain ASCII.
std::optional<std::string> dataWithBase64String(std::string_view text);

// The character's place in the alphabet, or -1.
int indexOfBase64Char(char c);

}  // namespace Base64EncDec

}  // namespace rpc
