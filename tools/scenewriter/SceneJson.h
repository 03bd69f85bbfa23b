#pragma once

#include "tools/scenewriter/SceneWriter.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace scenewriter {

// A description that is not valid JSON or does not have the shape of a
// scene document. `path` is a JSON pointer to the offending value ("" for
// the whole text); what() reads "PATH: MESSAGE".
class JsonError : public std::runtime_error {
public:
    JsonError(std::string path, std::string message);
    const std::string& path() const { return path_; }
    const std::string& message() const { return message_; }

private:
    std::string path_, message_;
};

// Parses and checks a JSON scene description (shape in tools/README.md) and
// builds the document it describes. Unknown keys, duplicate keys, values of
// the wrong kind or out of range and dangling sequence names are errors.
Document documentFromJson(std::string_view text);

}  // namespace scenewriter
