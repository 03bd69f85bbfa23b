#pragma once

#include <string>

namespace engine {

// An object driven by a tween action: it receives each tweened value with
// the key the tween was made for.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

}  // namespace engine
