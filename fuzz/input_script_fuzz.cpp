// Input-script parser fuzz target. Any input must parse or fail cleanly with
// a message; whatever parses stays within the script's bounds, in time order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/linux/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::platform::InputScript;
    InputScript script;
    std::string error;
    if (!InputScript::parse(reinterpret_cast<const char*>(data), size, &script, &error)) {
        if (error.empty() || !script.actions().empty()) std::abort();
        return 0;
    }
    if (script.actions().size() > InputScript::kMaxActions) std::abort();
    double last = 0.0;
    for (const InputScript::Action& action : script.actions()) {
        if (!(action.time >= last) || action.time > InputScript::kMaxTime + InputScript::kMaxGesture) std::abort();
        if (action.event.text.size() > InputScript::kMaxTextBytes) std::abort();
        last = action.time;
    }
    return 0;
}
