#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/LogText.h"

namespace services {

// What every stand-in does with a call: one log line, and, when a record
// file is named, one JSON object on a line of its own appended to it. The
// file is opened for each line, so that it can be read, moved or removed
// while the game runs; a file that cannot be written is logged once and the
// game goes on.
class ServiceRecorder {
public:
    explicit ServiceRecorder(std::string path = {}) : _path(std::move(path)) {}

    void record(const std::string& logLine, const nlohmann::json& entry);

    const std::string& path() const { return _path; }

private:
    std::string _path;
    bool _failureLogged = false;
};

// Text from the game or from outside as one log line may carry it.
using engine::printable;

// An entry as one line of JSON. Texts that are not UTF-8 would make the
// writer throw: their bad bytes become U+FFFD instead.
std::string jsonText(const nlohmann::json& entry);

}  // namespace services
