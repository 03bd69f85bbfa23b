#include "Classes/Views/Layer/Games/StagePictures.h"

#include <string>
#include <vector>

#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/StringFormat.h"
#include "engine/scenefile/ScenePictures.h"

namespace GamePlay {

int decodeStagePicturesAhead(int stage) {
    // A place without a room in this stage has no such file: it names nothing.
    std::vector<std::string> files{common::kStageTitleFile};
    for (const char* format : common::kLocationMainFileFormats) files.push_back(engine::formatString(format, stage));
    return engine::scenefile::decodePicturesAhead(files);
}

}  // namespace GamePlay
