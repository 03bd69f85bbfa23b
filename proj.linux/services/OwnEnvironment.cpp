/*
 * Remembers, for each variable asked about, whether its value came from the user or the program,
 * in one list that the other functions read.
 */
#include "proj.linux/services/OwnEnvironment.h"

#include <cstdlib>

namespace services {

namespace {
// Written only before threads start, read only after.
std::vector<OwnVariable>& variables() {
    static std::vector<OwnVariable> all;
    return all;
}
}  // namespace

const OwnVariable& setUnlessSet(const char* name, const char* value) {
    std::vector<OwnVariable>& all = variables();
    for (const OwnVariable& variable : all) {
        // The first decision stands: a later call with another value changes nothing.
        if (variable.name == name) return variable;
    }
    // A variable the user set to an empty text still counts as the user's.
    if (const char* users = std::getenv(name)) {
        all.push_back({name, users, false});
    } else {
        setenv(name, value, /*overwrite=*/0);
        all.push_back({name, value, true});
    }
    // Refers into the vector, so adding another variable may invalidate it.
    return all.back();
}

bool isSetByProgram(std::string_view name) {
    for (const OwnVariable& variable : variables()) {
        if (variable.name == name) return variable.setByProgram;
    }
    return false;
}

const std::vector<OwnVariable>& ownVariables() { return variables(); }

std::string describeOrigin(const OwnVariable& variable) {
    return variable.value + (variable.setByProgram ? " (set by the program)" : " (from the environment)");
}

}  // namespace services
