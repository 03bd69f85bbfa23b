/*
 * Turns a colour's text into channels, either by reading hex digits or by looking up a palette and
 * then an entry in it. A leading '#' alone picks the hex route, so such a text is never tried as a
 * palette name.
 */
#include "tools/respack/Colour.h"

#include <stdexcept>

namespace respack {

Colour Colour::darker(float factor) const {
    // The cast drops the fraction: 255 at factor 0.5 gives 127. Alpha is passed on unscaled.
    auto scale = [factor](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<float>(v) * factor); };
    return Colour{scale(r), scale(g), scale(b), a};
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Colour parseColour(const std::string& text, const Palettes& palettes) {
    if (!text.empty() && text[0] == '#') {
        // Both lengths leave an even number of digits after '#', so the loop can always read
        // text[i + 1].
        if (text.size() != 7 && text.size() != 9)
            throw std::runtime_error("colour '" + text + "' is not #rrggbb or #rrggbbaa");
        // Alpha starts opaque and is overwritten only by a fourth pair.
        std::uint8_t parts[4] = {0, 0, 0, 255};
        for (std::size_t i = 1, part = 0; i < text.size(); i += 2, ++part) {
            const int high = hexDigit(text[i]);
            const int low = hexDigit(text[i + 1]);
            if (high < 0 || low < 0)
                throw std::runtime_error("colour '" + text + "' has a character that is not hexadecimal");
            parts[part] = static_cast<std::uint8_t>(high * 16 + low);
        }
        return Colour{parts[0], parts[1], parts[2], parts[3]};
    }
    // Splits at the first dot, so an entry name may hold further dots but a palette name may not.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        throw std::runtime_error("colour '" + text + "' is neither #rrggbb nor palette.entry");
    auto palette = palettes.find(text.substr(0, dot));
    if (palette == palettes.end()) throw std::runtime_error("no palette '" + text.substr(0, dot) + "'");
    auto entry = palette->second.find(text.substr(dot + 1));
    if (entry == palette->second.end())
        throw std::runtime_error("palette '" + palette->first + "' has no entry '" + text.substr(dot + 1) + "'");
    return entry->second;
}

}  // namespace respack
