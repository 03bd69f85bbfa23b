#include "engine/scene/PurgeHooks.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// Outlives every director: state made between two directors is still given
// up at the next one's end.
std::vector<PurgeHook>& waitingHooks() {
    static std::vector<PurgeHook> hooks;
    return hooks;
}
}  // namespace

void addPurgeHook(PurgeHook hook) {
    std::vector<PurgeHook>& hooks = waitingHooks();
    if (hook == nullptr || std::find(hooks.begin(), hooks.end(), hook) != hooks.end()) return;
    hooks.push_back(hook);
}

void runPurgeHooks() {
    std::vector<PurgeHook> hooks;
    hooks.swap(waitingHooks());
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) (*hook)();
}

}  // namespace engine
