/*
 * Builds the stage layer and turns each callback it receives into one string, which tests then
 * look up by exact match.
 */
#include "support/game/RecordingStage.h"

#include <algorithm>

namespace testing_support {

RecordingStage* RecordingStage::create(int stage) {
    auto* layer = new RecordingStage();
    if (!layer->init(stage)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// A negative number is left out: ("items", 2, 5) gives "items:2:5", but ("items", -1, 5) gives
// "items:5".
void RecordingStage::note(const std::string& name, int a, int b) {
    std::string call = name;
    if (a >= 0) call += ":" + std::to_string(a);
    if (b >= 0) call += ":" + std::to_string(b);
    _calls.push_back(call);
}

bool RecordingStage::heard(const std::string& call) const { return count(call) > 0; }

int RecordingStage::count(const std::string& call) const {
    return static_cast<int>(std::count(_calls.begin(), _calls.end(), call));
}

}  // namespace testing_support
