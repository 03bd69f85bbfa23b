/*
 * Loads a named file into the caller's Data, starts a CCBReader on it and turns each kind of
 * failure into one message in *error.
 */
#include "tools/scenecheck/SceneFileCheck.h"

#include <cstdint>

#include "engine/core/Data.h"
#include "engine/platform/linux/RegularFile.h"
#include "engine/scenefile/CCBReader.h"

namespace scenecheck {

bool beginSceneFile(const std::string& path, engine::scenefile::CCBReader* reader, engine::Data* data,
                    std::string* error) {
    std::string bytes;
    bool tooLarge = false;
    if (!engine::platform::readRegularFile(path, kMaxSceneFileBytes, &bytes, error, &tooLarge)) {
        // Only the size limit gets its message here; for other failures the text readRegularFile
        // put into *error stands.
        if (tooLarge) {
            *error = path + " is larger than any scene file (" + std::to_string(kMaxSceneFileBytes) + " bytes)";
        }
        return false;
    }
    data->copy(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
    if (reader->beginDecoding(*data, path)) return true;
    // beginDecoding returns false both for broken data and for a file that is not of this version;
    // hasFailed tells them apart, and only the first has an offset to report.
    if (reader->hasFailed()) {
        *error =
            path + ": unreadable at byte " + std::to_string(reader->getFailOffset()) + ": " + reader->getFailReason();
    } else {
        *error = path + ": not a version-" + std::to_string(engine::scenefile::CCBReader::kFileVersion) + " scene file";
    }
    return false;
}

}  // namespace scenecheck
