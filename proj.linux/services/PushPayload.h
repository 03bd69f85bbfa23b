#pragma once

#include <string>
#include <string_view>

namespace services {

// The link a push notification's payload carries: the text under the
// top-level "url" key of a JSON object. Empty when there is none to follow,
// with a log line saying why when the payload is not a JSON object or its
// "url" is not a text. Any bytes are safe to pass.
std::string pushPayloadUrl(std::string_view payload);

}  // namespace services
