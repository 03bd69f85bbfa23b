/*
 * Ties the stage select's buttons to members by name, with a loop building "stage00" to "stage07"
 * from the array index, and finds a button by its stage number.
 */
#include "Classes/Views/CCBI/GameStart/CCBGameSelect.h"

#include <string>

#include "engine/widgets/MenuItem.h"

namespace StageSelect {

CCBGameSelect::CCBGameSelect() : SceneFileRoot("CCBGameSelect") {
    bindMember("home", &home);
    for (std::size_t stage = 0; stage < stages.size(); ++stage) {
        bindMember("stage0" + std::to_string(stage), &stages[stage]);
    }
    bindMenuSelector();
}

engine::MenuItemSprite* CCBGameSelect::stageButton(int stage) const {
    // Tested as an int before the cast, since -1 would become a huge index.
    if (stage < 0 || stage >= static_cast<int>(stages.size())) return nullptr;
    return stages[static_cast<std::size_t>(stage)];
}

}  // namespace StageSelect
