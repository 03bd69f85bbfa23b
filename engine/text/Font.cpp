/*
 * Keeps which glyph set a font uses and supplies the text to match: a fixed string for NEHE and
 * ASCII, or an owned copy of the caller's text.
 */
#include "engine/text/Font.h"

#include <cstring>

namespace engine {

namespace {

// U+0021..U+007E, then a space.
const char kNeheText[] =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

// U+0022, U+0021, U+0023..U+007E, U+00A1..U+00FE, then a space.
const char kAsciiText[] =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþ ";

}  // namespace

const char* glyphSetToken(GlyphSet glyphSet) {
    switch (glyphSet) {
        case GlyphSet::DYNAMIC: return "_DYNAMIC_";
        case GlyphSet::NEHE: return "_NEHE_";
        case GlyphSet::ASCII: return "_ASCII_";
        case GlyphSet::CUSTOM: return "_CUSTOM_";
    }
    // Reached only by a value outside the four sets; the caller then gets an empty token, not
    // null.
    return "";
}

Font::~Font() { delete[] _customText; }

void Font::setGlyphSet(GlyphSet glyphSet, const char* customText) {
    delete[] _customText;
    _customText = nullptr;
    _glyphSet = glyphSet;
    // Leaves with no text kept, so the built-in strings answer for NEHE and ASCII.
    if (glyphSet == GlyphSet::NEHE || glyphSet == GlyphSet::ASCII || customText == nullptr) return;
    const std::size_t length = std::strlen(customText);
    // Two zero bytes, so that the copy also ends a UTF-16 reading cleanly.
    _customText = new char[length + 2];
    std::memcpy(_customText, customText, length);
    _customText[length] = 0;
    _customText[length + 1] = 0;
}

const char* Font::getGlyphSetText() const {
    // Kept text comes first, so a DYNAMIC font that was given text returns it too; without any,
    // DYNAMIC and CUSTOM give null.
    if (_customText) return _customText;
    if (_glyphSet == GlyphSet::NEHE) return kNeheText;
    if (_glyphSet == GlyphSet::ASCII) return kAsciiText;
    return nullptr;
}

}  // namespace engine
