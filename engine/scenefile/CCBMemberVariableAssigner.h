#pragma once

#include <string>

#include "engine/core/Value.h"

namespace engine {
class Node;
class Ref;
}  // namespace engine

namespace engine::scenefile {

// Implemented by the objects that take a scene file's named members and the
// custom properties of their own node.
class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;
    // True when the target took the node.
    virtual bool onAssignCCBMemberVariable(Ref* target, const std::string& memberName, Node* node) = 0;
    // True when the property was handled.
    virtual bool assignCustomProperty(Ref* target, const std::string& propertyName, const Value& value) = 0;
};

}  // namespace engine::scenefile
