#pragma once

// Small lookups that several parts of the game share.

#include <string>

#include "engine/core/Value.h"

class GameConfig {
public:
    // Whether the map holds the key, whatever its value (false and 0
    // included). A null key is never held.
    static bool hasKey(const engine::ValueMap& map, const char* key);

    // The scene file of a hint's detail text: hints 1 to 7 are the stages'
    // hints, 8 the hint about the hidden mice; any other number gives "".
    static std::string getHintDetailFileName(int hintNumber);
};
