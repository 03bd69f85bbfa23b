#pragma once

// One talk of a dialogue file, read and checked once before the box shows
// it: the characters it has pictures for and its lines in order, each with
// the characters it places and its music and sound cues.
//
// Dialogue files are outside data. A part that is missing or malformed is
// dropped with a log line naming it, so that a damaged file costs a line or
// a picture, never a box that cannot be closed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Value.h"

namespace Typewriter {

// Where a character stands in the box.
enum positionTypeTag {
    leftPositionTag = 0,
    rightPositionTag = 1,
    centerPositionTag = 2,
};

// A character on a line: where it stands, which picture animation it plays
// and what it does when the line starts and ends (0: nothing).
struct CharacterCue {
    int position = 0;
    int characterType = 0;
    int illustType = 0;
    int actionStartType = 0;
    int actionEndType = 0;
};

// Music and an effect at the start or the end of a line.
struct SoundCue {
    bool bgmFlag = false;
    int bgmType = 0;
    int se = 0;  // 0: none
};

struct TalkLine {
    std::string serif;
    // Unset: the value of the line before stays in force.
    std::optional<bool> visibleFlag;
    std::optional<bool> nameFlag;
    std::optional<CharacterCue> character;
    std::optional<CharacterCue> partner01;
    std::optional<CharacterCue> partner02;
    SoundCue soundStart;
    SoundCue soundEnd;
};

struct Talk {
    // Picture slots 1..9 and the character type in each.
    static constexpr int kFirstSlot = 1;
    static constexpr int kLastSlot = 9;
    std::map<int, int> characters;
    std::vector<TalkLine> lines;
};

// The talk under the key of a dialogue file's root; none (logged) when the
// key or its "serifDic" is missing. The file name only goes to the log.
std::optional<Talk> readTalk(const engine::ValueMap& root, const std::string& key, const std::string& file);

}  // namespace Typewriter
