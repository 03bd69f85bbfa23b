// The game's shared lookups: key presence in a property-list dictionary and
// the hint texts' scene files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/Views/Layer/Games/Config/GameConfig.h"

namespace {

// Checks two lookups of GameConfig against tables written out here: whether a dictionary holds a
// key, whatever type of value sits behind it, and which scene file belongs to a hint number. Both
// are called directly, with no game driver or scene behind them.
TEST(GameConfig, AKeyIsThereWhateverItsValue) {
    const engine::ValueMap map = {
        {"flag", engine::Value(false)},
        {"count", engine::Value(0)},
        {"text", engine::Value("")},
        {"none", engine::Value()},
    };
    for (const char* key : {"flag", "count", "text", "none"}) EXPECT_TRUE(GameConfig::hasKey(map, key)) << key;
    // "Flag" differs from a stored key only in its capital, so this pins the match as
    // case-sensitive.
    for (const char* key : {"missing", "Flag", ""}) EXPECT_FALSE(GameConfig::hasKey(map, key)) << key;
    EXPECT_FALSE(GameConfig::hasKey(map, nullptr));
    EXPECT_FALSE(GameConfig::hasKey(engine::ValueMap(), "flag"));
    EXPECT_EQ(map.size(), 4u);
}

TEST(GameConfig, HintNumbersNameTheirDetailFiles) {
    const std::vector<std::pair<int, std::string>> table = {
        {1, "CCB/Options/HintDetail01Text.ccbi"},
        {2, "CCB/Options/HintDetail02Text.ccbi"},
        {3, "CCB/Options/HintDetail03Text.ccbi"},
        {4, "CCB/Options/HintDetail04Text.ccbi"},
        {5, "CCB/Options/HintDetail05Text.ccbi"},
        {6, "CCB/Options/HintDetail06Text.ccbi"},
        {7, "CCB/Options/HintDetail07Text.ccbi"},
        {8, "CCB/Options/HintDetailNezumiText.ccbi"},
        {0, ""},
        {9, ""},
        {-1, ""},
        {10, ""},
    };
    // Hints 1 to 7 appear in the name as two digits, so 3 gives HintDetail03Text, while 8 has a
    // name of its own. The numbers tried on either side of 1 to 8 give an empty name.
    for (const auto& [hint, file] : table) EXPECT_EQ(GameConfig::getHintDetailFileName(hint), file) << hint;
}

}  // namespace
