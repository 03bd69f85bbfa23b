#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace services {

// Settings the program makes in its own environment for a library it loads
// (a driver reads its settings from there), each only where the user has
// not made it. The programs it starts get the user's environment: what the
// program set for itself is left out of theirs (the link opener among them).
struct OwnVariable {
    std::string name;
    std::string value;  // as the process has it now
    bool setByProgram;  // false: the user's own, left as it was
};

// Sets name to value unless the environment has it already, and remembers
// which. Call before any thread starts: setenv is not safe beside a getenv
// on another thread.
const OwnVariable& setUnlessSet(const char* name, const char* value);

// Whether the program, not the user, set the variable.
bool isSetByProgram(std::string_view name);

// Every variable decided by setUnlessSet, in the order asked.
const std::vector<OwnVariable>& ownVariables();

// "VALUE (set by the program)" or "VALUE (from the environment)".
std::string describeOrigin(const OwnVariable& variable);

}  // namespace services
