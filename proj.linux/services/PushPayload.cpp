/*
 * Parses a payload as JSON and hands back its "url" text as it stands, without checking that it is
 * a link. Each way to fail logs its own reason and gives an empty string.
 */
#include "proj.linux/services/PushPayload.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "proj.linux/services/ServiceRecorder.h"

namespace services {

std::string pushPayloadUrl(std::string_view payload) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(payload);
    } catch (const nlohmann::json::exception& error) {
        // The message quotes what was last read: keep it on one line.
        engine::log("push payload: not JSON, nothing opened: %s", printable(error.what(), 256).c_str());
        return {};
    }
    // An array or a bare number is valid JSON too; without this check it would be logged as merely
    // lacking a "url".
    if (!parsed.is_object()) {
        engine::log("push payload: not a JSON object, nothing opened");
        return {};
    }
    const auto url = parsed.find("url");
    if (url == parsed.end()) {
        engine::log("push payload: no \"url\", nothing opened");
        return {};
    }
    if (!url->is_string()) {
        engine::log("push payload: \"url\" is not a text, nothing opened");
        return {};
    }
    return url->get<std::string>();
}

}  // namespace services
