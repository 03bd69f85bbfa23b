#pragma once

#include <string>

namespace engine::scenefile {

// Told when a timeline of a document has run to its end.
class CCBAnimationManagerDelegate {
public:
    virtual ~CCBAnimationManagerDelegate() = default;
    virtual void completedAnimationSequenceNamed(const std::string& name) = 0;
};

}  // namespace engine::scenefile
