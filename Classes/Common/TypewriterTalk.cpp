/*
 * Turns one talk of a parsed dialogue file into a Talk. readTalk() finds the talk and its
 * "serifDic", then readCharacters() fills the picture slots and readLines() the lines, calling
 * readCharacter(), readFlag() and readSound() for the parts of each. The helpers keep no state
 * between calls. A missing talk or "serifDic" yields no Talk; faults further down cost only the
 * part they are in.
 */
#include "Classes/Common/TypewriterTalk.h"

#include <charconv>

#include "engine/core/Log.h"

namespace Typewriter {

namespace {

// The pointer leads into the caller's map, so it must not outlive that map.
const engine::Value* find(const engine::ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Null for a missing key and for a value of another type alike, so callers handle both with one
// check.
const engine::ValueMap* findMap(const engine::ValueMap& map, const char* key) {
    const engine::Value* value = find(map, key);
    return value != nullptr && value->getType() == engine::Value::Type::MAP ? &value->asValueMap() : nullptr;
}

// A key written as a whole decimal number, or none.
std::optional<int> numberKey(const std::string& key) {
    // "12" gives 12 and "-3" gives -3, which the callers' range checks turn away; "12a", " 5" and
    // "" give none, as parsing must reach the end of the key.
    int number = 0;
    const char* end = key.data() + key.size();
    auto [stop, error] = std::from_chars(key.data(), end, number);
    if (key.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// A role absent from the line gives none without a log; a role with one key missing is dropped
// whole.
std::optional<CharacterCue> readCharacter(const engine::ValueMap& line, const char* role, int lineNumber) {
    const engine::ValueMap* dictionary = findMap(line, role);
    if (dictionary == nullptr) return std::nullopt;
    // Same order as the members of CharacterCue, which values[] fills by position; a key moved
    // here alone would land in the wrong member.
    const char* keys[] = {"position", "characterType", "illustType", "actionStartType", "actionEndType"};
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
        const engine::Value* value = find(*dictionary, keys[i]);
        if (value == nullptr) {
            engine::log("TypewriterLayer: line %d: \"%s\" lacks \"%s\"; the character is skipped", lineNumber, role,
                        keys[i]);
            return std::nullopt;
        }
        values[i] = value->asInt();
    }
    return CharacterCue{values[0], values[1], values[2], values[3], values[4]};
}

SoundCue readSound(const engine::ValueMap& line, const char* role, int lineNumber) {
    SoundCue cue;
    const engine::ValueMap* dictionary = findMap(line, role);
    if (dictionary == nullptr) return cue;
    if (const engine::ValueMap* bgm = findMap(*dictionary, "bgm")) {
        const engine::Value* flag = find(*bgm, "flag");
        const engine::Value* type = find(*bgm, "type");
        if (flag == nullptr || type == nullptr) {
            engine::log("TypewriterLayer: line %d: the \"bgm\" of \"%s\" lacks its flag or type; the music stays",
                        lineNumber, role);
        } else {
            cue.bgmFlag = flag->asBool();
            cue.bgmType = type->asInt();
        }
    }
    // Read apart from the music, so a faulty "bgm" does not cost the effect; 0 or -1 leaves se at
    // 0.
    if (const engine::Value* se = find(*dictionary, "se"); se != nullptr && se->asInt() > 0) cue.se = se->asInt();
    return cue;
}

std::optional<bool> readFlag(const engine::ValueMap& line, const char* key) {
    const engine::Value* value = find(line, key);
    return value == nullptr ? std::nullopt : std::optional<bool>(value->asBool());
}

void readCharacters(const engine::ValueMap& talk, Talk& into) {
    const engine::ValueMap* characters = findMap(talk, "characterDic");
    if (characters == nullptr) return;
    for (const auto& [key, value] : *characters) {
        std::optional<int> slot = numberKey(key);
        if (!slot || *slot < Talk::kFirstSlot || *slot > Talk::kLastSlot) {
            engine::logError("TypewriterLayer: characterDic slot [%s] is outside 1..9; refused", key.c_str());
            continue;
        }
        into.characters[*slot] = value.asInt();
    }
}

void readLines(const engine::ValueMap& lines, Talk& into) {
    const int count = static_cast<int>(lines.size());
    for (const auto& entry : lines) {
        std::optional<int> number = numberKey(entry.first);
        if (!number || *number < 1 || *number > count) {
            engine::log("TypewriterLayer: serifDic key [%s] is not a line number 1..%d; ignored", entry.first.c_str(),
                        count);
        }
    }
    for (int number = 1; number <= count; ++number) {
        const engine::ValueMap* line = findMap(lines, std::to_string(number).c_str());
        const engine::Value* serif = line == nullptr ? nullptr : find(*line, "serif");
        if (serif == nullptr) {
            engine::logError("TypewriterLayer: line %d is missing or has no \"serif\"; skipped", number);
            continue;
        }
        TalkLine read;
        read.serif = serif->asString();
        read.visibleFlag = readFlag(*line, "visibleFlag");
        read.nameFlag = readFlag(*line, "nameFlag");
        read.character = readCharacter(*line, "character", number);
        read.partner01 = readCharacter(*line, "partner01", number);
        read.partner02 = readCharacter(*line, "partner02", number);
        read.soundStart = readSound(*line, "soundStart", number);
        read.soundEnd = readSound(*line, "soundEnd", number);
        into.lines.push_back(std::move(read));
    }
}

}  // namespace

// An empty "serifDic" still gives a Talk, with no lines, so callers must check for that as well as
// for none.
std::optional<Talk> readTalk(const engine::ValueMap& root, const std::string& key, const std::string& file) {
    const engine::ValueMap* talk = findMap(root, key.c_str());
    if (talk == nullptr) {
        engine::log("TypewriterLayer: %s has no talk \"%s\"", file.c_str(), key.c_str());
        return std::nullopt;
    }
    const engine::ValueMap* lines = findMap(*talk, "serifDic");
    if (lines == nullptr) {
        engine::log("TypewriterLayer: the talk \"%s\" of %s has no \"serifDic\"", key.c_str(), file.c_str());
        return std::nullopt;
    }
    Talk read;
    readCharacters(*talk, read);
    readLines(*lines, read);
    return read;
}

}  // namespace Typewriter
