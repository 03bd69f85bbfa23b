/*
 * Matches the nodes a scene file binds by name against the slots a root has registered. Bindings
 * go through assign one at a time; logMissing comes after the read, when a slot still null means
 * no fitting node arrived.
 */
#include "Classes/Common/SceneFileRoot.h"

namespace common {

bool MemberTable::assign(const char* owner, const std::string& name, engine::Node* node) const {
    for (const Entry& entry : _entries) {
        if (entry.name != name) continue;
        if (!entry.store(node)) {
            engine::log("%s: the scene file binds \"%s\" to a node of the wrong class; it is left out", owner,
                        name.c_str());
        }
        // True even after a refusal: the name is known, only the node did not fit.
        return true;
    }
    return false;
}

void MemberTable::logMissing(const char* owner, const std::string& file) const {
    for (const Entry& entry : _entries) {
        if (!entry.optional && !entry.isSet()) {
            engine::logError("%s: %s has no member \"%s\"; what needs it is skipped", owner, file.c_str(),
                             entry.name.c_str());
        }
    }
}

}  // namespace common
