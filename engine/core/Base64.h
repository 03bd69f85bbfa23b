#pragma once

#include <string>
#include <string_view>

namespace engine::base64 {

// Base64 with the alphabet A-Z, a-z, 0-9, '+', '/' and '=' padding.

// Whether the text is broken into lines: the MIME form puts "\r\n" after
// every 76th character (also after a 76th that ends the text, but never
// after padding); HTTP headers need it in one piece.
enum class Lines { BROKEN_AT_76, UNBROKEN };

// Three bytes become four characters; an empty buffer gives "".
std::string encode(std::string_view bytes, Lines lines);

// The character's place in the alphabet, or -1.
int valueOf(char c);

struct Decoded {
    std::string bytes;
    // Characters of the last group that was not complete (0 to 3), and the
    // bytes it gave: a group of two gives one byte, of three two, and a lone
    // character none.
    int trailingCharacters = 0;
    int trailingBytes = 0;
    // Whether a '=' ended the input.
    bool padded = false;
};

// Reads the text up to the first '='; characters outside the alphabet (line
// breaks among them) are skipped.
Decoded decode(std::string_view text);

}  // namespace engine::base64
