#pragma once

// The talking characters, by the number the dialogue files and the
// character pictures use for each.

namespace GameSetting {

enum characterTypeTag {
    ziruTag = 0,
    edyTag = 1,
    anriTag = 2,
    philippeTag = 3,
    villageMayorTag = 4,
    pawnTag = 5,
    kingTag = 6,
    princessTag = 7,
    bakerTag = 8,
    catTag = 9,
    ogaTag = 10,
};

// The last character with a picture and a name; a higher number is a
// speaker without either.
constexpr int kLastCharacterType = ogaTag;

}  // namespace GameSetting
