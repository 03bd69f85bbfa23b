/*
 * Each constructor pairs names from its scene file with the addresses of its fields, so the fields
 * are filled when the file is read, not here.
 */
#include "Classes/Views/CCBI/CHint/CCBHint.h"

#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"

namespace Hint {

CCBHint::CCBHint() : SceneFileRoot("CCBHint") {
    bindMember("stage0101", &stage0101);
    bindMember("stage0201", &stage0201);
    bindMember("stage0301", &stage0301);
    bindMember("stage0401", &stage0401);
    bindMember("stage0501", &stage0501);
    bindMember("stage0601", &stage0601);
    bindMember("stage0701", &stage0701);
    bindMember("ads", &ads);
    bindMember("reword", &reword);
    bindMember("nezumi", &nezumi);
    bindMember("kagi0", &kagi0);
    bindMember("kagi1", &kagi1);
    bindMenuSelector();
}

// Hint text files are read into this class too without binding anything, so these fields can be
// null and need a check before use.
CCBHintDetail::CCBHintDetail() : SceneFileRoot("CCBHintDetail") {
    bindMember("scrollLayer", &scrollLayer);
    bindMember("hintDetailTitle", &hintDetailTitle);
    bindMember("hintDetailTitleNum", &hintDetailTitleNum);
    bindMenuSelector();
}

}  // namespace Hint
