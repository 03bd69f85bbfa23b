/*
 * Answers its lookups from the arguments alone and keeps no state.
 */
#include "Classes/Views/Layer/Games/Config/GameConfig.h"

#include "engine/core/StringFormat.h"

namespace {

constexpr int kLastStageHint = 7;
constexpr int kMouseHint = 8;

}  // namespace

bool GameConfig::hasKey(const engine::ValueMap& map, const char* key) {
    // The null test comes first, so find never receives a null key.
    return key != nullptr && map.find(key) != map.end();
}

std::string GameConfig::getHintDetailFileName(int hintNumber) {
    if (hintNumber >= 1 && hintNumber <= kLastStageHint) {
        // The number is padded to two digits: hint 3 gives "CCB/Options/HintDetail03Text.ccbi".
        return engine::formatString("CCB/Options/HintDetail%02dText.ccbi", hintNumber);
    }
    if (hintNumber == kMouseHint) return "CCB/Options/HintDetailNezumiText.ccbi";
    return {};
}
